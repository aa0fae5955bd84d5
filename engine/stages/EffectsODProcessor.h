#pragma once

#include "AmpSimWrapperBase.h"
#include "models/Ts9.h"
#include "../SmoothedReader.h"

// The overdrive pedal: turns its drive, tone and level knobs into the settings of the overdrive model.
class EffectsODProcessor : public AmpSimWrapperBase
{
public:
    explicit EffectsODProcessor (std::shared_ptr<SoundSettings> settings);
    ~EffectsODProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AmpSimWrapperBase::processBlock;
    void reset() override;

    void setSoundSettings (std::shared_ptr<SoundSettings> settings) override;

    const ts9& getModel() const noexcept { return model; }
    ts9& getModel() noexcept             { return model; }

    // Read "effects_od_drive", "effects_od_tone" and "effects_od_level"; set by the pedal-graph builder.
    SmoothedReader driveValue;
    SmoothedReader toneValue;
    SmoothedReader levelValue;

private:
    // The model's settings for the knobs (the drive as its fourth power).
    void setKnobs (double drive4, float tone, float level) noexcept;

    ts9 model;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsODProcessor)
};
