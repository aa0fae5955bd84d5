/*
 * Blends a processed (wet) signal with a copy of the dry signal taken before processing. copyDry
 * snapshots the input into a buffer sized at prepare. process then scales the block by mix and
 * adds the dry copy scaled by 1 - mix. processConvolved runs both steps piece by piece around a
 * convolution, so copyDry must run before each piece is altered.
 */
#include "DryWetDsp.h"

DryWetDsp::DryWetDsp() = default;
DryWetDsp::~DryWetDsp() = default;

void DryWetDsp::prepare (const juce::dsp::ProcessSpec& spec)
{
    dry.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize);
    dry.clear();
    // With no dry samples held, process adds nothing dry until copyDry has run.
    drySamples = 0;
}

void DryWetDsp::copyDry (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = juce::jmin ((int) block.getNumChannels(), dry.getNumChannels());
    // A block longer than the prepared maximum has only its first dry.getNumSamples() samples
    // copied.
    drySamples = juce::jmin ((int) block.getNumSamples(), dry.getNumSamples());

    for (int channel = 0; channel < numChannels; ++channel)
        dry.copyFrom (channel, 0, block.getChannelPointer ((size_t) channel), drySamples);
}

void DryWetDsp::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    // Gains come from mix on every call, e.g. mix 0.75 gives wet 0.75 and dry 0.25.
    wetGain.setGainLinear (mix);
    dryGain.setGainLinear (1.0f - mix);

    auto& block = context.getOutputBlock();
    wetGain.process (context);

    const auto numChannels = juce::jmin (block.getNumChannels(), (size_t) dry.getNumChannels());
    const auto numSamples = juce::jmin (block.getNumSamples(), (size_t) drySamples);

    // Returning here leaves the block wet-scaled only.
    if (numChannels == 0 || numSamples == 0)
        return;

    juce::dsp::AudioBlock<float> dryBlock (dry.getArrayOfWritePointers(), numChannels, numSamples);
    dryGain.process (juce::dsp::ProcessContextReplacing<float> (dryBlock));
    // The dry copy is added only over the channels and samples both hold.
    block.getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples).add (dryBlock);
}

void DryWetDsp::reset()
{
    wetGain.reset();
    dryGain.reset();
}

void DryWetDsp::processConvolved (juce::dsp::AudioBlock<float> block, int maxPieceSize,
                                  PartitionedConvolution* convolution, float wetGainValue) noexcept
{
    const auto numSamples = (int) block.getNumSamples();

    // maxPieceSize must be above zero for the loop to advance.
    for (int start = 0; start < numSamples; start += maxPieceSize)
    {
        auto piece = block.getSubBlock ((size_t) start, (size_t) juce::jmin (maxPieceSize, numSamples - start));
        const juce::dsp::ProcessContextReplacing<float> context (piece);

        copyDry (piece);

        if (convolution != nullptr)
            convolution->process (piece.getChannelPointer (0), piece.getChannelPointer (0), (int) piece.getNumSamples());

        // A gain of 0 clears the piece and 1 skips the multiply.
        if (wetGainValue == 0.0f)
            piece.clear();
        else if (wetGainValue != 1.0f)
            piece.multiplyBy (wetGainValue);

        process (context);
    }
}
