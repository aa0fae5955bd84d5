#pragma once

#include "IrLoadThread.h"
#include "dsp/PartitionedConvolution.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

// Hands impulse-response loads from any number of posting threads (message thread, a host's
// state restore, a graph preparing its stages) to a convolution that the audio thread runs. A
// post returns at once: the response is read, resampled and partitioned on the shared loader
// thread (IrLoadThread), and the convolution takes it at the start of a block without a lock and
// cross-fades to it. A reset asked for with a load is carried out by the audio thread before it
// takes the new response.
//
// The last post wins: a post replaces one still waiting, and a load that a later post (or a
// preparation) overtook while it was read is dropped. Posts are taken one at a time under a lock
// that only posters take. A stage that chooses its response from fields of its own holds a
// ScopedPosting across the choice and the post, so that a choice and its post are never split
// by another thread's.
class PendingIrLoad : private IrLoadThread::Client
{
public:
    explicit PendingIrLoad (PartitionedConvolution& target);
    ~PendingIrLoad() override;

    // Posting side (never the audio thread). The data need only last for the call.
    void postMemory (const void* data, size_t dataSize, size_t sizeLimit, bool resetAfter);
    void postFile (const juce::File& file, size_t sizeLimit, bool resetAfter);
    void postReset();

    // Prepares the convolution (nothing processes meanwhile). `postResponse` posts the response
    // to start with, which the preparation reads and puts in place at once, without a fade. A
    // post from another thread comes before or after the whole of it, never in between; loads
    // posted before it are dropped.
    void prepare (double sampleRate, int maximumBlockSize, const std::function<void()>& postResponse);

    // True while a posted response waits to be read or is being read. Lock-free.
    bool isLoading() const noexcept     { return loading.load (std::memory_order_acquire); }

    // The convolution's thread, before each block. Not in real time it waits until what was
    // posted has reached the convolution, which takes it with this block; in real time nothing
    // waits.
    void prepareBlock (bool nonRealtime);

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
    struct Load
    {
        juce::MemoryBlock data;
        juce::File file;
        size_t sizeLimit = 0;
        bool resetAfter = false;
        juce::uint64 ticket = 0;
    };

    void post (Load load);
    void runLoads() override;
    static ImpulseResponseLoader::Response read (const Load& load);

    PartitionedConvolution& convolution;
    juce::CriticalSection postingLock;

    // Guarded by postingLock: set while prepare runs, when a post is read at once and only
    // replaces the response that the preparation puts in place.
    bool preparing = false;

    // The load waiting for the loader thread, and whether one is being read; guarded by
    // loadLock. Each post and each preparation draws a new ticket: a load whose ticket is no
    // longer the latest is dropped.
    std::mutex loadLock;
    std::condition_variable loaded;
    std::optional<Load> waiting;
    bool reading = false;
    std::atomic<juce::uint64> latestTicket { 0 };
    std::atomic<bool> loading { false };

    juce::SharedResourcePointer<IrLoadThread> loader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PendingIrLoad)
};
