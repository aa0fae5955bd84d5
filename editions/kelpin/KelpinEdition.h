#pragma once

#include "Edition.h"

// The second edition, "Torvo - Kelpin": no factory cabinets and no cabinet choice in the
// selection. The cabinet position is the parameter "cabSim_type" (CabinetPosition); the user's
// file belongs to each amp model (its cabinet overridingIrFileName) and is stored in the state
// as "CustomCabIr". Five tone bands (depth between treble and presence), no pre/post-amp EQ;
// presets carry name and state only.
class KelpinEdition : public Edition
{
public:
    const ParameterTable& getParameterTable() const override;
    juce::String getBannerLead() const override;
    std::vector<ToneBand> getToneBands() const override;
    std::unique_ptr<TorvoAudioProcessorBase> createPreAndPostAmpEq (std::shared_ptr<SoundSettings> settings,
                                                                    ParameterReader master) const override;
    bool chooseCabinetResponse (const SoundSettings* settings, const AmpCollection& selection,
                                CabinetChoice::Response& response) const override;
    bool isCabinetBypassed (const TorvoAudioProcessor& processor) const noexcept override;
    void readPresetCabinet (PresetSetting& preset, const juce::XmlElement& element) const override;
    void writePresetCabinet (const PresetSetting& preset, juce::XmlElement& element) const override;
    void applyPresetCabinet (TorvoAudioProcessor& processor, const PresetSetting& preset) const override;
    void writeStateCabinet (TorvoAudioProcessor& processor, juce::XmlElement& state) const override;
    void readStateCabinet (TorvoAudioProcessor& processor, const juce::XmlElement& state) const override;
};
