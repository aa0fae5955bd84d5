#pragma once

#include "dsp/PartitionedConvolution.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

// Hands impulse-response loads from any number of posting threads (message thread, a host's
// state restore, a graph preparing its stages) to a convolution that the audio thread runs. The
// response is read, resampled and partitioned on the posting thread; the convolution takes it at
// the start of a block without a lock and cross-fades to it. A reset asked for with a load is
// carried out by the audio thread before it takes the new response.
//
// Posts are taken one at a time under a lock that only posters take, so the last post wins. A
// stage that chooses its response from fields of its own holds a ScopedPosting across the choice
// and the post, so that a choice and its post are never split by another thread's.
class PendingIrLoad
{
public:
    explicit PendingIrLoad (PartitionedConvolution& target);

    // Posting side (never the audio thread). The data need only last for the call.
    void postMemory (const void* data, size_t dataSize, size_t sizeLimit, bool resetAfter);
    void postFile (const juce::File& file, size_t sizeLimit, bool resetAfter);
    void postReset();

    // Prepares the convolution (nothing processes meanwhile). `postResponse` posts the response
    // to start with, which the preparation puts in place at once, without a fade. A post from
    // another thread comes before or after the whole of it, never in between.
    void prepare (double sampleRate, int maximumBlockSize, const std::function<void()>& postResponse);

    // Holds off other posters (re-entrant: the holder's own posts go through).
    class ScopedPosting
    {
    public:
        explicit ScopedPosting (PendingIrLoad& load) : lock (load.postingLock) {}

    private:
        const juce::ScopedLock lock;

        JUCE_DECLARE_NON_COPYABLE (ScopedPosting)
    };

    // True when JUCE can read the data, or the file as WAV, as audio with at least one sample.
    // A file is opened only when ImpulseResponseLoader::checkFile lets it.
    static bool isReadableAudio (const void* data, size_t dataSize);
    static bool isReadableAudio (const juce::File& file);

private:
    void post (const ImpulseResponseLoader::Response& response, bool resetAfter);

    PartitionedConvolution& convolution;
    juce::CriticalSection postingLock;

    // Guarded by postingLock: set while prepare runs, when a post only replaces the response
    // that the preparation puts in place.
    bool preparing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PendingIrLoad)
};
