/*
 * Supplies the edition's fixed settings and one shared edition object, and fills in the edition's
 * hooks: the parameter table, the banner text, four tone bands, the pre/post-amp EQ stage and the
 * cabinet handling. Cabinet state lives in the processor's amp collection. Presets carry a custom
 * file name, a factory index and an on flag, and the plugin state carries the same fields in a
 * single "CabIR" child. Applying a preset or reading state writes those fields into the collection
 * and then calls settleCabinetChoice. chooseCabinetResponse then picks the custom file when one is
 * in use, or else the selected factory response.
 */
#include "VintorQEdition.h"

#include "DefinitionKey.h"
#include "EditionSettings.h"
#include "TorvoAudioProcessor.h"
#include "stages/QX800PreAndPostAmpEq.h"

const EditionSettings& getEditionSettings()
{
    // A function-local static, built on the first call. The cabinet list pairs each display name
    // with its impulse-response file, in the order shown.
    static const EditionSettings settings {
        TORVO_PRODUCT_NAME,
        TORVO_VERSION,
        TORVO_DEFINITION_KEY,
        TORVO_AMP_LIST,
        {
            { "4x12 Closed Back", "vintorq_cab_4x12_closed.wav" },
            { "1x12 Open Back", "vintorq_cab_1x12_open.wav" },
            { "2x12 Closed Back", "vintorq_cab_2x12_closed.wav" },
            { "4x10 Open Back", "vintorq_cab_4x10_open.wav" },
        }
    };
    return settings;
}

const Edition& getEdition()
{
    // One edition object for the program's lifetime, returned by reference to every caller.
    static const VintorQEdition edition;
    return edition;
}

const ParameterTable& VintorQEdition::getParameterTable() const
{
    // Built once, on the first call; the same table is returned after that.
    static const auto table = ParameterTable::shared ("Treble");
    return table;
}

juce::String VintorQEdition::getBannerLead() const
{
    const auto& settings = getEditionSettings();
    // The product name and the version, joined by a colon and a space.
    return settings.productName + ": " + settings.version;
}

std::vector<Edition::ToneBand> VintorQEdition::getToneBands() const
{
    // Each band pairs a parameter slot with an index from 0 to 3, starting with bass.
    return { { ParameterSlot::bass, 0 },
             { ParameterSlot::middle, 1 },
             { ParameterSlot::trebble, 2 },
             { ParameterSlot::presence, 3 } };
}

std::unique_ptr<TorvoAudioProcessorBase> VintorQEdition::createPreAndPostAmpEq (std::shared_ptr<SoundSettings> settings,
                                                                                ParameterReader master) const
{
    // The stage takes over the settings pointer. The master reader is stored in its parameterValue
    // field before the stage is returned as the base type.
    auto stage = std::make_unique<QX800PreAndPostAmpEq> (std::move (settings));
    stage->parameterValue = master;
    return stage;
}

bool VintorQEdition::chooseCabinetResponse (const SoundSettings*, const AmpCollection& selection,
                                            CabinetChoice::Response& response) const
{
    // A custom file in use wins over the factory choice. Only its file name goes into the
    // response, with no data pointer.
    if (selection.customIrInUse.load())
    {
        response = { selection.customIrFilename.get() };
        return true;
    }

    // Read once, so the check and the lookup below use the same index even if the atomic changes
    // meanwhile.
    const auto index = selection.selectedFactoryIr.load();

    // When isUsableFactoryIr rejects the index, response is left untouched and false is returned.
    if (! selection.isUsableFactoryIr (index))
        return false;

    // An empty file name, plus the embedded data and size of that factory response.
    response = { {}, selection.factoryIrs[(size_t) index]->data, selection.factoryIrs[(size_t) index]->size };
    return true;
}

bool VintorQEdition::isCabinetBypassed (const TorvoAudioProcessor& processor) const noexcept
{
    // Bypassed exactly when the collection's cabIrOn flag is off.
    return ! processor.getAmpCollection().cabIrOn;
}

void VintorQEdition::readPresetCabinet (PresetSetting& preset, const juce::XmlElement& element) const
{
    preset.customIRFileName = element.getStringAttribute ("customIRFileName");
    // Missing attributes fall back to factory index 0 and, on the next line, to the cabinet being
    // on.
    preset.factoryCabIrIndex = element.getIntAttribute ("factoryCabIrIndex", 0);
    // Stored as 1 or 0; any nonzero value reads as true.
    preset.cabInUse = element.getIntAttribute ("cabInUse", 1) != 0;
}

void VintorQEdition::writePresetCabinet (const PresetSetting& preset, juce::XmlElement& element) const
{
    element.setAttribute ("customIRFileName", preset.customIRFileName);
    element.setAttribute ("factoryCabIrIndex", preset.factoryCabIrIndex);
    element.setAttribute ("cabInUse", preset.cabInUse ? 1 : 0);
}

void VintorQEdition::applyPresetCabinet (TorvoAudioProcessor& processor, const PresetSetting& preset) const
{
    auto& selection = processor.getAmpCollection();
    // Set even when a custom file is chosen. Turning the custom file off later then falls back to
    // this preset's factory cabinet.
    selection.selectedFactoryIr = preset.factoryCabIrIndex;

    // A non-empty name selects that custom file. An empty one switches to the factory cabinet but
    // leaves the previous custom file name in the collection.
    if (preset.customIRFileName.isNotEmpty())
    {
        selection.customIrInUse = true;
        selection.customIrFilename = preset.customIRFileName;
    }
    else
    {
        selection.customIrInUse = false;
    }

    selection.cabIrOn = preset.cabInUse;
    // Called only after all four cabinet fields hold the preset's values.
    processor.settleCabinetChoice();
    processor.updateCabIr();
}

void VintorQEdition::writeStateCabinet (TorvoAudioProcessor& processor, juce::XmlElement& state) const
{
    const auto& selection = processor.getAmpCollection();
    // Earlier CabIR children are removed first, so the state holds exactly one.
    state.deleteAllChildElementsWithTagName ("CabIR");

    auto* cab = state.createNewChildElement ("CabIR");
    // Flags are written as 1 or 0, and readStateCabinet reads them back with getBoolAttribute.
    cab->setAttribute ("selectedFactoryIr", selection.selectedFactoryIr.load());
    cab->setAttribute ("customIrInUse", selection.customIrInUse.load() ? 1 : 0);
    cab->setAttribute ("cabIrOn", selection.cabIrOn.load() ? 1 : 0);
    cab->setAttribute ("customIrFilename", selection.customIrFilename.get());
}

void VintorQEdition::readStateCabinet (TorvoAudioProcessor& processor, const juce::XmlElement& state) const
{
    // With no CabIR child, the collection is left as it is.
    if (const auto* cab = state.getChildByName ("CabIR"))
    {
        auto& selection = processor.getAmpCollection();
        // The defaults are factory index 0, no custom file, custom off and cabinet on. Unlike
        // applyPresetCabinet, this path does not call updateCabIr.
        selection.selectedFactoryIr = cab->getIntAttribute ("selectedFactoryIr", 0);
        selection.customIrFilename = cab->getStringAttribute ("customIrFilename");
        selection.customIrInUse = cab->getBoolAttribute ("customIrInUse", false);
        selection.cabIrOn = cab->getBoolAttribute ("cabIrOn", true);
        processor.settleCabinetChoice();
    }
}
