#include "IRProcessor.h"

#include "../EmbeddedResources.h"

IRProcessor::IRProcessor (std::shared_ptr<SoundSettings> settings, float gainToUse, int headSize)
    : TorvoAudioProcessorBase (std::move (settings)),
      gain (gainToUse),
      convolution (juce::dsp::Convolution::NonUniform { juce::jmax (0, headSize) })
{
}

IRProcessor::~IRProcessor() = default;

const juce::String IRProcessor::getName() const
{
    return "IR";
}

void IRProcessor::loadIr()
{
    const auto rate = sampleRate.load();

    if ((int) rate < 1)
        return;

    if (rawData != nullptr)
    {
        if (PendingIrLoad::isReadableAudio (rawData, (size_t) rawSize))
            pendingLoad.postMemory (rawData, (size_t) rawSize, 0, true);
        else
            pendingLoad.postReset();

        return;
    }

    if (irName.startsWith ("memory:"))
    {
        auto name = irName;
        int size = 0;
        const auto* data = getEmbeddedResource (name, size);

        if (data != nullptr && size > 0 && PendingIrLoad::isReadableAudio (data, (size_t) size))
            pendingLoad.postMemory (data, (size_t) size, 0, true);
        else
            pendingLoad.postReset();

        return;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (irName);

    if (! PendingIrLoad::isReadableAudio (file))
        return;

    // Five seconds at the processing rate.
    pendingLoad.postFile (file, (size_t) (rate / 0.2), prepared.load());
}

void IRProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = newSampleRate;

    if ((int) newSampleRate <= 0 || maximumExpectedSamplesPerBlock <= 0)
        return;

    maxBlockSize = maximumExpectedSamplesPerBlock;
    convolution.prepare ({ newSampleRate, (juce::uint32) maximumExpectedSamplesPerBlock, 1 });

    // Not running on the audio thread now: the load is handed over at once.
    loadIr();
    hasResponse = pendingLoad.applyTo (convolution) || hasResponse;
    convolution.reset();
    prepared = true;
}

void IRProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (maxBlockSize <= 0 || buffer.getNumChannels() < 1)
        return;

    hasResponse = pendingLoad.applyTo (convolution) || hasResponse;

    // A convolution that never got a response passes the signal unchanged.
    if (hasResponse)
    {
        const auto numSamples = buffer.getNumSamples();
        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 1, (size_t) numSamples);

        // Blocks larger than prepared run in pieces: the convolution is sized for maxBlockSize.
        for (int start = 0; start < numSamples; start += maxBlockSize)
        {
            auto piece = block.getSubBlock ((size_t) start, (size_t) juce::jmin (maxBlockSize, numSamples - start));
            convolution.process (juce::dsp::ProcessContextReplacing<float> (piece));
        }
    }

    buffer.applyGain (1.0f + gain.load (std::memory_order_relaxed));
}

void IRProcessor::reset()
{
    if (maxBlockSize > 0)
        convolution.reset();
}
