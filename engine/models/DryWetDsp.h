#pragma once

#include "dsp/PartitionedConvolution.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// Blends a processed block with the copy of its unprocessed input: mix x wet + (1 - mix) x dry.
// The owner fills `dry` and sets `mix` before each process.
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

    // In place on a one-channel block: the block through `convolution` (none: unchanged) times
    // `wetGain`, blended with its input by `mix`. Blocks larger than maxPieceSize (or than the
    // prepared size) run in pieces of that size.
    void processConvolved (juce::dsp::AudioBlock<float> block, int maxPieceSize,
                           PartitionedConvolution* convolution, float wetGain) noexcept;

    float mix = 0.5f;
    juce::AudioBuffer<float> dry;

private:
    // Immediate gains: never given a sample rate, so no ramp.
    juce::dsp::Gain<float> wetGain;
    juce::dsp::Gain<float> dryGain;
    int drySamples = 0;
    std::vector<float> convolved;   // the wet piece of processConvolved

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DryWetDsp)
};
