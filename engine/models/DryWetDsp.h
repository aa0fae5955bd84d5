#pragma once

#include "dsp/PartitionedConvolution.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// Blends a processed block with the copy of its unprocessed input: mix x wet + (1 - mix) x dry.
// The owner fills `dry` and sets `mix` before each process; processAroundMiddle does all of it
// for a convolved block.
class DryWetDsp : public juce::dsp::ProcessorBase
{
public:
    DryWetDsp();
    ~DryWetDsp() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    // Copies the first numSamples of the block into `dry` (at most its prepared size).
    void copyDry (const juce::dsp::AudioBlock<float>& block) noexcept;

    // prepare for one channel, when the rate and the block size are both above 0; false (and
    // nothing changed) otherwise.
    bool prepareMono (double sampleRate, int maximumBlockSize);

    // The blend of the knob-driven impulse-response stages, in place on the buffer's first
    // channel: mix = |2 knob - 1| of the block through `convolution` times `wetGain`, against
    // the block itself, so a knob at its middle leaves the block as it is. Runs in pieces of the
    // prepared block size (nothing before a preparation).
    void processAroundMiddle (juce::AudioBuffer<float>& buffer, float knob,
                              PartitionedConvolution& convolution, float wetGain) noexcept;

    float mix = 0.5f;
    juce::AudioBuffer<float> dry;

private:
    // Immediate gains: never given a sample rate, so no ramp.
    juce::dsp::Gain<float> wetGain;
    juce::dsp::Gain<float> dryGain;
    int drySamples = 0;
    std::vector<float> convolved;   // the wet piece of processAroundMiddle

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DryWetDsp)
};
