#pragma once

#include "dsp/PartitionedConvolution.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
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
    // prepared block size (nothing before a preparation). A response that weighs nothing (the
    // knob at its middle, or a wet gain of 0) is not run, and starts again from silence when
    // it weighs again.
    void processAroundMiddle (juce::AudioBuffer<float>& buffer, float knob,
                              PartitionedConvolution& convolution, float wetGain) noexcept;

    // processAroundMiddle for a knob or a gain on its way, on count samples (at most the prepared
    // size): knobs[i] is the knob at sample i and wetGains[i] the wet gain there. After
    // startEntry, the convolution hears its input faded in.
    void processMovingAroundMiddle (float* samples, const float* knobs, const float* wetGains, int count,
                                    PartitionedConvolution& convolution) noexcept;

    // processMovingAroundMiddle over a whole block, in pieces of movingPiece samples:
    // next (knob, wetGain) writes each sample's knob and wet gain in turn, side (knob) says which
    // response a knob takes, and convolutionFor (side) gives that response's convolution, or
    // nullptr for a side whose samples pass unchanged.
    template <typename Next, typename Side, typename ConvolutionFor>
    void processMoving (float* samples, int numSamples, Next&& next, Side&& side, ConvolutionFor&& convolutionFor) noexcept
    {
        std::array<float, movingPiece> knobs, wetGains;

        for (int start = 0; start < numSamples; start += movingPiece)
        {
            const auto count = juce::jmin (movingPiece, numSamples - start);

            for (int i = 0; i < count; ++i)
                next (knobs[(size_t) i], wetGains[(size_t) i]);

            forEachSideRun (knobs.data(), count, side, [&] (int from, int length, auto which)
            {
                if (auto* convolution = convolutionFor (which))
                    processMovingAroundMiddle (samples + start + from, knobs.data() + from, wetGains.data() + from,
                                               length, *convolution);
            });
        }
    }

    static constexpr int movingPiece = 32;

    // A convolution that starts from silence takes over: its input fades in over the next
    // entrySamples, so that it does not start with a step.
    void startEntry() noexcept           { entryDone = 0; }
    bool isEntering() const noexcept     { return entryDone < entrySamples; }
    static constexpr int entrySamples = 64;

    // Calls process (start, length, side) for each run of samples whose knobs are on one side
    // (side (knob) gives it), in order.
    template <typename Side, typename Process>
    static void forEachSideRun (const float* knobs, int count, Side&& side, Process&& process)
    {
        for (int start = 0; start < count;)
        {
            const auto which = side (knobs[start]);
            auto end = start + 1;

            while (end < count && side (knobs[end]) == which)
                ++end;

            process (start, end - start, which);
            start = end;
        }
    }

    float mix = 0.5f;
    juce::AudioBuffer<float> dry;

private:
    // Immediate gains: never given a sample rate, so no ramp.
    juce::dsp::Gain<float> wetGain;
    juce::dsp::Gain<float> dryGain;
    int drySamples = 0;
    std::vector<float> convolved;   // the wet piece of processAroundMiddle
    std::vector<float> entering;    // the faded input of a convolution that takes over
    int entryDone = entrySamples;
    bool convolutionIdle = false;   // the last block's response weighed nothing and was not run

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DryWetDsp)
};
