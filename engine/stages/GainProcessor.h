#pragma once

#include "TorvoAudioProcessorBase.h"
#include "../DecibelGain.h"
#include "../SmoothedReader.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

// Knob-to-decibel gain over a range from the amp definition (kind 1 output, 2 drive).
class GainProcessor : public TorvoAudioProcessorBase
{
public:
    // The dB range, published as one value so a block never sees half of a new range.
    struct Range
    {
        float minDb;
        float maxDb;
    };

    GainProcessor (std::shared_ptr<SoundSettings> settings, int kind);
    ~GainProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    void reset() override;

    void setSoundSettings (std::shared_ptr<SoundSettings> settings) override;

    Range getRange() const noexcept { return range.load(); }

    // Set by the graph builder before the stage first runs; its ramp moves the gain in dB.
    SmoothedReader parameterValue;

private:
    std::atomic<Range> range { Range { -24.0f, 24.0f } };
    juce::dsp::Gain<float> dspGain;
    DecibelGain steadyGain;
    const int kind;

    static_assert (std::atomic<Range>::is_always_lock_free, "the range must be lock-free");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainProcessor)
};
