#include "KelpinEdition.h"

#include "CabinetFile.h"
#include "DefinitionKey.h"
#include "EditionSettings.h"
#include "MissingCabinetAlert.h"
#include "stages/TorvoAudioProcessorBase.h"

#include <cmath>

// The second edition carries no factory cabinets: each amp model brings its own.
const EditionSettings& getEditionSettings()
{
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
    static const KelpinEdition edition;
    return edition;
}

namespace
{
    constexpr const char* customCabinetTag = "CustomCabIr";
}

juce::AudioProcessorValueTreeState::ParameterLayout KelpinEdition::createParameterLayout() const
{
    namespace ids = ParameterIds;

    auto list = createSharedParameters ("Trebble");
    insertParameterAfter (list, ids::trebble, makeKnobParameter (ids::depth, "Depth"));
    insertParameterAfter (list, ids::master,
                          std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ids::cabSimType, 1 }, "Cab Sim",
                                                                       juce::NormalisableRange<float> (0.0f, 2.0f, 0.01f),
                                                                       0.0f));
    return { list.begin(), list.end() };
}

juce::String KelpinEdition::getBannerLead() const
{
    return "Torvo v:" + getEditionSettings().version;
}

std::vector<Edition::ToneBand> KelpinEdition::getToneBands() const
{
    // Presence keeps the fourth entry of the definition; depth takes the fifth.
    return { { TorvoAudioProcessor::rawBass, 0 },
             { TorvoAudioProcessor::rawMiddle, 1 },
             { TorvoAudioProcessor::rawTrebble, 2 },
             { TorvoAudioProcessor::rawDepth, 4 },
             { TorvoAudioProcessor::rawPresence, 3 } };
}

std::unique_ptr<TorvoAudioProcessorBase> KelpinEdition::createPreAndPostAmpEq (std::shared_ptr<SoundSettings>,
                                                                               const std::atomic<float>*) const
{
    return {};
}

bool KelpinEdition::chooseCabinetResponse (const SoundSettings* settings, const AmpCollection*,
                                           juce::String& irName, const void*& rawData, int& rawSize) const
{
    if (settings == nullptr)
        return false;

    const auto& cabinet = settings->cabIr;
    const auto userFile = cabinet.overridingIrFileName.get();
    irName = userFile.isNotEmpty() ? userFile : cabinet.irFileName;
    rawData = nullptr;
    rawSize = 0;
    return true;
}

int KelpinEdition::getCabinetPosition (float rawValue) noexcept
{
    if (! (rawValue >= 0.0f && rawValue < 3.0f))
        return ampCabinet;

    return (int) rawValue;
}

bool KelpinEdition::isCabinetBypassed (const TorvoAudioProcessor& processor) const noexcept
{
    const auto* value = processor.getRawValue (TorvoAudioProcessor::rawCabSimType);
    return value != nullptr && getCabinetPosition (value->load (std::memory_order_relaxed)) == noCabinet;
}

// Presets of this edition hold name and state only.
void KelpinEdition::readPresetCabinet (PresetSetting&, const juce::XmlElement&) const {}
void KelpinEdition::writePresetCabinet (const PresetSetting&, juce::XmlElement&) const {}

// The position comes with the preset's parameters; the model's own file is not part of a preset.
void KelpinEdition::applyPresetCabinet (TorvoAudioProcessor&, const PresetSetting&) const {}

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

void KelpinEdition::readStateCabinet (TorvoAudioProcessor& processor, const juce::XmlElement& state) const
{
    const auto* cabinet = state.getChildByName (customCabinetTag);

    if (cabinet == nullptr)
        return;

    const auto path = cabinet->getStringAttribute ("fileName");

    if (path.isNotEmpty() && CabinetFile::resolve (path).exists())
    {
        if (const auto settings = processor.getCurrentSoundSettings())
            settings->cabIr.overridingIrFileName = path;

        return;
    }

    MissingCabinetAlert::post (path);
}
