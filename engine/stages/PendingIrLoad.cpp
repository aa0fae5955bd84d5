#include "PendingIrLoad.h"

namespace
{
    bool readerHasSamples (std::unique_ptr<juce::InputStream> stream)
    {
        if (stream == nullptr)
            return false;

        juce::AudioFormatManager manager;
        manager.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (std::move (stream)));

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

    return readerHasSamples (std::make_unique<juce::MemoryInputStream> (data, dataSize, false));
}

bool PendingIrLoad::isReadableAudio (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        return false;

    return readerHasSamples (std::move (stream));
}
