#pragma once

#include "dsp/PartitionedConvolution.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

// Hands impulse-response loads from the message thread to a convolution that the audio thread
// runs. The response is read, resampled and partitioned here, on the posting thread; the
// convolution takes it at the start of a block without a lock and cross-fades to it. A reset
// asked for with a load is carried out by the audio thread before it takes the new response.
class PendingIrLoad
{
public:
    explicit PendingIrLoad (PartitionedConvolution& target);

    // Posting side (never the audio thread). The data need only last for the call.
    void postMemory (const void* data, size_t dataSize, size_t sizeLimit, bool resetAfter);
    void postFile (const juce::File& file, size_t sizeLimit, bool resetAfter);
    void postReset();

    // While set (in a stage's preparation, before the convolution is prepared), a load only
    // replaces the response that the next prepare puts in place at once.
    void setPreparing (bool isPreparing) noexcept   { preparing.store (isPreparing); }

    // True when JUCE can read the data or the file as audio with at least one sample.
    static bool isReadableAudio (const void* data, size_t dataSize);
    static bool isReadableAudio (const juce::File& file);

private:
    void post (const ImpulseResponseLoader::Response& response, bool resetAfter);

    PartitionedConvolution& convolution;
    // Written by the preparing thread, read by a posting thread (a host may prepare off the
    // message thread): either way the next prepare builds the latest response.
    std::atomic<bool> preparing { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PendingIrLoad)
};
