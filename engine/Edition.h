#pragma once

#include "ParameterReader.h"
#include "ParameterSlot.h"
#include "ParameterTable.h"
#include "stages/CabinetChoice.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

struct AmpCollection;
struct PresetSetting;
struct SoundSettings;
class TorvoAudioProcessor;
class TorvoAudioProcessorBase;

// What one edition does differently from the other. The shared engine calls it; each edition
// library implements it in editions/<edition>/ and defines getEdition().
class Edition
{
public:
    virtual ~Edition() = default;

    // The host parameters, in host order.
    virtual const ParameterTable& getParameterTable() const = 0;

    // Start of the build banner line; the processor adds " - " date " - " time.
    virtual juce::String getBannerLead() const = 0;

    // One tone band of the amp graph: its knob and its entry among the definition's bands.
    struct ToneBand
    {
        ParameterSlot knob;
        int bandIndex;
    };

    // Tone bands in signal order.
    virtual std::vector<ToneBand> getToneBands() const = 0;

    // The stage between the amp model and the amp response, or none.
    virtual std::unique_ptr<TorvoAudioProcessorBase> createPreAndPostAmpEq (std::shared_ptr<SoundSettings> settings,
                                                                            ParameterReader master) const = 0;

    // The cabinet stage's response for this amp model and selection: a file or resource name,
    // or embedded WAV data. False names none and keeps the previous response.
    virtual bool chooseCabinetResponse (const SoundSettings* settings, const AmpCollection& selection,
                                        CabinetChoice::Response& response) const = 0;

    // Audio thread, once per block: whether the cabinet stage is out of the path.
    virtual bool isCabinetBypassed (const TorvoAudioProcessor& processor) const noexcept = 0;

    // The cabinet part of a preset element; name and state are shared.
    virtual void readPresetCabinet (PresetSetting& preset, const juce::XmlElement& element) const = 0;
    virtual void writePresetCabinet (const PresetSetting& preset, juce::XmlElement& element) const = 0;

    // After a preset's parameters are applied: what the preset says about the cabinet.
    virtual void applyPresetCabinet (TorvoAudioProcessor& processor, const PresetSetting& preset) const = 0;

    // The cabinet part of the processor state.
    virtual void writeStateCabinet (TorvoAudioProcessor& processor, juce::XmlElement& state) const = 0;
    virtual void readStateCabinet (TorvoAudioProcessor& processor, const juce::XmlElement& state) const = 0;
};

const Edition& getEdition();
