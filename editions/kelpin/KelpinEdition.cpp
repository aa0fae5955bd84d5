/*
 * Supplies this edition's behaviour to the shared code through the Edition interface: its
 * settings, parameter table and tone bands, and how the cabinet is chosen, bypassed and kept in
 * the saved state. The user's cabinet file lives in the current sound settings as
 * overridingIrFileName. chooseCabinetResponse prefers that file over the model's own file.
 * writeStateCabinet saves it under one child element, and readStateCabinet restores it only when
 * the file still exists, otherwise posting an alert.
 */
#include "KelpinEdition.h"

#include "CabinetFile.h"
#include "CabinetPosition.h"
#include "DefinitionKey.h"
#include "EditionSettings.h"
#include "MissingCabinetAlert.h"
#include "TorvoAudioProcessor.h"
#include "stages/TorvoAudioProcessorBase.h"

#include <cmath>

// The second edition carries no factory cabinets: each amp model brings its own.
const EditionSettings& getEditionSettings()
{
    // A function-local static, built on the first call and shared by every later one; the language
    // makes its initialisation run once even when threads race.
    static const EditionSettings settings {
        TORVO_PRODUCT_NAME,
        TORVO_VERSION,
        TORVO_DEFINITION_KEY,
        TORVO_AMP_LIST,
        {}
    };
    return settings;
}

const Edition& getEdition()
{
    // One instance for the whole program; the returned reference stays valid until exit.
    static const KelpinEdition edition;
    return edition;
}

namespace
{
    // Both writeStateCabinet and readStateCabinet use this tag, so a state this edition writes is
    // read back by it.
    constexpr const char* customCabinetTag = "CustomCabIr";
}

// Built once on the first call. The position parameter spans 0 to 2 in steps of 0.01 with default
// 0, so a host can set fractional values; CabinetPosition::of keeps the integer part, so 1.5 means
// the user's file and 2 means no cabinet.
const ParameterTable& KelpinEdition::getParameterTable() const
{
    namespace ids = ParameterIds;

    // Depth after treble, the cabinet position after master.
    static const auto table = ParameterTable::shared ("Trebble")
        .insertAfter (ids::trebble, ParameterTable::knob (ids::depth, "Depth", ParameterSlot::depth))
        .insertAfter (ids::master, { ids::cabSimType, "Cab Sim", 0.0f, 2.0f, 0.01f, 0.0f, ParameterSlot::cabSimType });
    return table;
}

juce::String KelpinEdition::getBannerLead() const
{
    // The banner lead is the settings' version after a fixed prefix.
    return "Torvo v:" + getEditionSettings().version;
}

std::vector<Edition::ToneBand> KelpinEdition::getToneBands() const
{
    // Presence keeps the fourth entry of the definition; depth takes the fifth.
    return { { ParameterSlot::bass, 0 },
             { ParameterSlot::middle, 1 },
             { ParameterSlot::trebble, 2 },
             { ParameterSlot::depth, 4 },
             { ParameterSlot::presence, 3 } };
}

std::unique_ptr<TorvoAudioProcessorBase> KelpinEdition::createPreAndPostAmpEq (std::shared_ptr<SoundSettings>,
                                                                               ParameterReader) const
{
    // An empty pointer: no EQ stage is built, and the settings and reader are ignored.
    return {};
}

bool KelpinEdition::chooseCabinetResponse (const SoundSettings* settings, const AmpCollection&,
                                           CabinetChoice::Response& response) const
{
    // Without sound settings the response is left untouched and false is returned.
    if (settings == nullptr)
        return false;

    const auto& cabinet = settings->cabIr;
    const auto userFile = cabinet.overridingIrFileName.get();
    // A non-empty user file wins; with an empty one the model's own irFileName is used. The amp
    // collection plays no part here.
    response = { userFile.isNotEmpty() ? userFile : cabinet.irFileName };
    return true;
}

// Reads the parameter's current value, e.g. 2.4 has integer part 2 and counts as bypassed, while
// 3.0 falls back to the amp cabinet and does not.
bool KelpinEdition::isCabinetBypassed (const TorvoAudioProcessor& processor) const noexcept
{
    // Values outside the range have a position of their own.
    return CabinetPosition::of (processor.getParameterReader (ParameterSlot::cabSimType).load()) == CabinetPosition::noCabinet;
}

// Presets of this edition hold name and state only.
void KelpinEdition::readPresetCabinet (PresetSetting&, const juce::XmlElement&) const {}
void KelpinEdition::writePresetCabinet (const PresetSetting&, juce::XmlElement&) const {}

// The position comes with the preset's parameters; the model's own file is not part of a preset.
void KelpinEdition::applyPresetCabinet (TorvoAudioProcessor&, const PresetSetting&) const {}

// Removing any earlier CustomCabIr children first keeps at most one in the element even when the
// same element is written into again. Without settings or with an empty path none is written.
void KelpinEdition::writeStateCabinet (TorvoAudioProcessor& processor, juce::XmlElement& state) const
{
    state.deleteAllChildElementsWithTagName (customCabinetTag);

    if (const auto settings = processor.getCurrentSoundSettings())
    {
        const auto path = settings->cabIr.overridingIrFileName.get();

        if (path.isNotEmpty())
            state.createNewChildElement (customCabinetTag)->setAttribute ("fileName", path);
    }
}

// Without the element the current file is left as it is. With it, an existing file becomes the
// current model's file; an empty or unresolvable path posts the alert and leaves the current file
// unchanged.
void KelpinEdition::readStateCabinet (TorvoAudioProcessor& processor, const juce::XmlElement& state) const
{
    const auto* cabinet = state.getChildByName (customCabinetTag);

    if (cabinet == nullptr)
        return;

    const auto path = cabinet->getStringAttribute ("fileName");

    // The stored path must resolve through CabinetFile to a file that exists; an empty path goes
    // straight to the alert.
    if (path.isNotEmpty() && CabinetFile::resolve (path).exists())
    {
        if (const auto settings = processor.getCurrentSoundSettings())
            settings->cabIr.overridingIrFileName = path;

        return;
    }

    MissingCabinetAlert::post (path);
}
