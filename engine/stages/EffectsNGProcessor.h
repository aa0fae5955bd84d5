#pragma once

#include "AmpSimWrapperBase.h"
#include "../ParameterReader.h"

// The noise-gate pedal: a downward expander on a peak envelope in dB. Its knob sets the ratio
// from 1 (transparent) to 5; the gain is unity where the envelope (the input raised by 18 dB) is at 0 dB.
class EffectsNGProcessor : public AmpSimWrapperBase
{
public:
    explicit EffectsNGProcessor (std::shared_ptr<SoundSettings> settings);
    ~EffectsNGProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AmpSimWrapperBase::processBlock;

    void setSoundSettings (std::shared_ptr<SoundSettings> settings) override;

    // Reads "effects_ng_threshold"; set by the pedal-graph builder.
    ParameterReader thresholdValue;

private:
    double ratio = 1.0;
    double envelope = 0.0;
    double attack = 0.0;
    double release = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsNGProcessor)
};
