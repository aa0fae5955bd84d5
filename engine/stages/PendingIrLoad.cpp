#include "PendingIrLoad.h"

#include <juce_audio_formats/juce_audio_formats.h>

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

void PendingIrLoad::postMemory (const void* data, size_t dataSize, size_t sizeLimit, bool resetAfter)
{
    Request request;
    request.source = Request::Source::memory;
    request.data = data;
    request.dataSize = dataSize;
    request.sizeLimit = sizeLimit;
    request.resetAfter = resetAfter;
    post (std::move (request));
}

void PendingIrLoad::postFile (const juce::File& file, size_t sizeLimit, bool resetAfter)
{
    Request request;
    request.source = Request::Source::file;
    request.file = file;
    request.sizeLimit = sizeLimit;
    request.resetAfter = resetAfter;
    post (std::move (request));
}

void PendingIrLoad::postReset()
{
    Request request;
    request.resetAfter = true;
    post (std::move (request));
}

void PendingIrLoad::post (Request request)
{
    // The slot's previous contents (a file name) are released here, on the posting thread.
    slots[(size_t) writeIndex] = std::move (request);
    writeIndex = middle.exchange (writeIndex | freshBit, std::memory_order_acq_rel) & 3;
}

bool PendingIrLoad::applyTo (juce::dsp::Convolution& convolution) noexcept
{
    if ((middle.load (std::memory_order_relaxed) & freshBit) == 0)
        return false;

    readIndex = middle.exchange (readIndex, std::memory_order_acq_rel) & 3;
    const auto& request = slots[(size_t) readIndex];
    auto handedOver = false;

    using Convolution = juce::dsp::Convolution;

    if (request.source == Request::Source::memory)
    {
        convolution.loadImpulseResponse (request.data, request.dataSize, Convolution::Stereo::no,
                                         Convolution::Trim::no, request.sizeLimit, Convolution::Normalise::yes);
        handedOver = true;
    }
    else if (request.source == Request::Source::file)
    {
        convolution.loadImpulseResponse (request.file, Convolution::Stereo::no, Convolution::Trim::no,
                                         request.sizeLimit, Convolution::Normalise::yes);
        handedOver = true;
    }

    if (request.resetAfter)
        convolution.reset();

    return handedOver;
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
