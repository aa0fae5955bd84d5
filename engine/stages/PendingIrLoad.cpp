#include "PendingIrLoad.h"

namespace
{
    bool hasSamples (const juce::AudioFormatReader* reader)
    {
        return reader != nullptr && reader->numChannels > 0 && reader->lengthInSamples > 0 && reader->sampleRate > 0.0;
    }
}

PendingIrLoad::PendingIrLoad (PartitionedConvolution& target)
    : convolution (target)
{
}

void PendingIrLoad::postMemory (const void* data, size_t dataSize, size_t sizeLimit, bool resetAfter)
{
    // Read under the lock too: a slower read that began earlier never overtakes a later post.
    const ScopedPosting posting (*this);
    post (ImpulseResponseLoader::read (data, dataSize, sizeLimit), resetAfter);
}

void PendingIrLoad::postFile (const juce::File& file, size_t sizeLimit, bool resetAfter)
{
    const ScopedPosting posting (*this);
    post (ImpulseResponseLoader::read (file, sizeLimit), resetAfter);
}

void PendingIrLoad::postReset()
{
    const ScopedPosting posting (*this);

    if (! preparing)
        convolution.requestReset();
}

void PendingIrLoad::prepare (double sampleRate, int maximumBlockSize, const std::function<void()>& postResponse)
{
    const ScopedPosting posting (*this);

    preparing = true;

    if (postResponse != nullptr)
        postResponse();

    preparing = false;

    convolution.prepare (sampleRate, maximumBlockSize);
    convolution.reset();
}

void PendingIrLoad::post (const ImpulseResponseLoader::Response& response, bool resetAfter)
{
    // Unreadable data keeps the previous response.
    if (preparing)
    {
        convolution.setImpulseResponse (response);
        return;
    }

    convolution.loadImpulseResponse (response);

    if (resetAfter)
        convolution.requestReset();
}

bool PendingIrLoad::isReadableAudio (const void* data, size_t dataSize)
{
    if (data == nullptr || dataSize == 0)
        return false;

    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (
        manager.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, dataSize, false)));

    return hasSamples (reader.get());
}

bool PendingIrLoad::isReadableAudio (const juce::File& file)
{
    return hasSamples (ImpulseResponseLoader::openWav (file).get());
}
