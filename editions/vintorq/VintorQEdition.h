#pragma once

#include "Edition.h"

// The first edition, "Torvo - Vintor Q": factory cabinets chosen in the selection, four tone
// bands after the pre/post-amp EQ, cabinet fields in presets and the "CabIR" state element.
class VintorQEdition : public Edition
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
