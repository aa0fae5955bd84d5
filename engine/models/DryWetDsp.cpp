/*
 * Blends a wet signal with its dry input in two ways: process scales an already wet block by mix
 * and adds a (1 - mix) copy of `dry` that copyDry filled. processAroundMiddle and
 * processMovingAroundMiddle instead run a PartitionedConvolution on the samples and mix in place,
 * in pieces no longer than the prepared block size. prepare must run first, since it sizes the
 * dry, convolved and entering buffers that bound every piece. Both convolving paths share the idle
 * flag, so a response that was skipped is reset before it runs again.
 */
#include "DryWetDsp.h"

DryWetDsp::DryWetDsp() = default;
DryWetDsp::~DryWetDsp() = default;

void DryWetDsp::prepare (const juce::dsp::ProcessSpec& spec)
{
    dry.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize);
    dry.clear();
    drySamples = 0;
    convolved.assign (spec.maximumBlockSize, 0.0f);
    entering.assign (spec.maximumBlockSize, 0.0f);
    // entryDone at entrySamples means no fade is pending.
    entryDone = entrySamples;
}

void DryWetDsp::copyDry (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = juce::jmin ((int) block.getNumChannels(), dry.getNumChannels());
    // drySamples records how much of `dry` is valid, so process never adds samples past it.
    drySamples = juce::jmin ((int) block.getNumSamples(), dry.getNumSamples());

    for (int channel = 0; channel < numChannels; ++channel)
        dry.copyFrom (channel, 0, block.getChannelPointer ((size_t) channel), drySamples);
}

void DryWetDsp::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    wetGain.setGainLinear (mix);
    dryGain.setGainLinear (1.0f - mix);

    auto& block = context.getOutputBlock();
    // The output block holds the wet signal and is scaled by mix before the dry share is added.
    wetGain.process (context);

    const auto numChannels = juce::jmin (block.getNumChannels(), (size_t) dry.getNumChannels());
    const auto numSamples = juce::jmin (block.getNumSamples(), (size_t) drySamples);

    // With no prepared channels or no copied dry samples, the block is left scaled by mix only.
    if (numChannels == 0 || numSamples == 0)
        return;

    juce::dsp::AudioBlock<float> dryBlock (dry.getArrayOfWritePointers(), numChannels, numSamples);
    dryGain.process (juce::dsp::ProcessContextReplacing<float> (dryBlock));
    // Only the overlap of channels and samples gets the dry share; any other output stays wet
    // only.
    block.getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples).add (dryBlock);
}

void DryWetDsp::reset()
{
    wetGain.reset();
    dryGain.reset();
}

bool DryWetDsp::prepareMono (double sampleRate, int maximumBlockSize)
{
    if (sampleRate <= 0.0 || maximumBlockSize <= 0)
        return false;

    prepare ({ sampleRate, (juce::uint32) maximumBlockSize, 1 });
    return true;
}

void DryWetDsp::processAroundMiddle (juce::AudioBuffer<float>& buffer, float knob,
                                     PartitionedConvolution& convolution, float wetGainValue) noexcept
{
    // Knob 0.25 gives mix 0.5, knob 0.5 gives 0, and knob 0 or 1 gives 1.
    mix = std::abs (2.0f * knob - 1.0f);

    const auto pieceSize = (int) convolved.size();
    const auto numSamples = buffer.getNumSamples();

    // An empty convolved vector would make the loop below step by 0 and never end.
    if (pieceSize <= 0 || buffer.getNumChannels() < 1)
        return;

    const auto wetShare = mix, dryShare = 1.0f - mix;
    auto* samples = buffer.getWritePointer (0);
    auto* wet = convolved.data();

    // A response that weighs nothing is not run (unless it is taking a new response over); it
    // starts again from silence when it counts.
    const auto weighsNothing = (wetShare == 0.0f || wetGainValue == 0.0f) && ! convolution.isChanging();

    // A response skipped last block holds stale state, and resetting it restarts it from silence.
    if (! weighsNothing && convolutionIdle)
        convolution.reset();

    convolutionIdle = weighsNothing;

    // One pass per piece, with the operations (and so the result) of the separate steps: the
    // wet signal times the wet gain (cleared at 0, unchanged at 1), then times the mix, plus the
    // dry signal times 1 - mix.
    for (int start = 0; start < numSamples; start += pieceSize)
    {
        const auto count = juce::jmin (pieceSize, numSamples - start);
        auto* piece = samples + start;

        if (weighsNothing)
        {
            // Keeps the arithmetic of a cleared wet signal, which can differ from piece[i] *
            // dryShare alone in the sign of a zero.
            for (int i = 0; i < count; ++i)
                piece[i] = 0.0f * wetShare + piece[i] * dryShare;

            continue;
        }

        convolution.process (piece, wet, count);

        // Skipping a multiply by exactly 1 changes no result.
        if (wetGainValue == 1.0f)
            for (int i = 0; i < count; ++i)
                piece[i] = wet[i] * wetShare + piece[i] * dryShare;
        else
            for (int i = 0; i < count; ++i)
                piece[i] = (wet[i] * wetGainValue) * wetShare + piece[i] * dryShare;
    }
}

void DryWetDsp::processMovingAroundMiddle (float* samples, const float* knobs, const float* wetGains, int count,
                                          PartitionedConvolution& convolution) noexcept
{
    // The convolved and entering buffers hold no more than this, so samples past it are left
    // unchanged.
    count = juce::jmin (count, (int) convolved.size());

    if (count <= 0)
        return;

    auto* wet = convolved.data();

    // A response that processAroundMiddle skipped restarts from silence, with its input faded in.
    if (convolutionIdle)
    {
        convolution.reset();
        startEntry();
        convolutionIdle = false;
    }

    if (isEntering())
    {
        // With entryDone 0, sample 0 is scaled by 1/64 and sample 63 by 1; jmin holds it at 64
        // across later calls.
        for (int i = 0; i < count; ++i)
        {
            entryDone = juce::jmin (entrySamples, entryDone + 1);
            entering[(size_t) i] = samples[i] * ((float) entryDone / (float) entrySamples);
        }

        // Only the convolution's input is faded; the dry share below uses the unfaded samples.
        convolution.process (entering.data(), wet, count);
    }
    else
    {
        convolution.process (samples, wet, count);
    }

    // A knob of 0.75 gives a wet share of 0.5: half the wet signal times its gain, plus half the
    // dry.
    for (int i = 0; i < count; ++i)
    {
        const auto knob = knobs[i];
        const auto wetShare = std::abs (2.0f * knob - 1.0f);
        samples[i] = (wet[i] * wetGains[i]) * wetShare + samples[i] * (1.0f - wetShare);
    }
}
