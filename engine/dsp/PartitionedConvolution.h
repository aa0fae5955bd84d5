#pragma once

#include "ImpulseResponseLoader.h"
#include "PartitionedResponseSet.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// Mono zero-latency convolution for the audio thread. A loaded response is resampled, normalised
// and partitioned on the loading thread and handed to the audio thread without a lock; the audio
// thread cross-fades from the previous response over 50 ms (linear), as JUCE's convolution does,
// and hands the old one back to be freed off the audio thread. Each response keeps the recent
// input (at least a second), and a new one is first primed with the input the one before it kept,
// so it cross-fades in as if it had always run: a few blocks' worth of that input per block
// (primingShare), while the one before plays on, so that no callback runs a whole response length
// at once. Real time and offline alike: what happens depends only on the blocks. Each response is built in the
// partitions for every block size up to the prepared one and runs in those that suit the blocks
// that come (PartitionedResponseSet). Without a response the signal passes unchanged.
//
// Threads: prepare, loadImpulseResponse, requestReset and the destructor off the audio thread
// (prepare never while process runs); process and reset on the audio thread.
class PartitionedConvolution
{
public:
    PartitionedConvolution();
    ~PartitionedConvolution();

    // Sizes the work for the rate and block size and rebuilds the loaded response for them.
    void prepare (double sampleRate, int maximumBlockSize);

    // Keeps the response (at its own rate) and, once prepared, hands it over for the current
    // rate. An invalid response changes nothing and returns false, and so does one that
    // `stillWanted` (asked under the loading lock, so no prepare comes in between) turns down.
    bool loadImpulseResponse (const ImpulseResponseLoader::Response& response,
                              const std::function<bool()>& stillWanted = {});

    // Keeps the response for the next prepare only, which puts it in place without a fade.
    bool setImpulseResponse (const ImpulseResponseLoader::Response& response);

    // Any number of samples (larger blocks run in pieces); in and out may be the same buffer.
    void process (const float* in, float* out, int numSamples) noexcept;

    // Clears the running state (audio thread, or while nothing processes).
    void reset() noexcept;

    // Asks the audio thread to reset before its next block, unless a new response is handed over
    // or fades in then (it starts afresh already).
    void requestReset() noexcept        { resetRequested.store (true, std::memory_order_release); }

    bool isPrepared() const noexcept    { return preparedRate.load (std::memory_order_acquire) > 0.0; }

    // Audio thread: a response runs (or is fading in).
    bool hasResponse() const noexcept   { return current != nullptr; }

    // A handed-over response waits to be taken, or the cross-fade to one runs. Ask where process
    // runs, or while it does not run.
    bool isChanging() const noexcept    { return pending.load (std::memory_order_acquire) != nullptr || incoming != nullptr || fading; }

    // The length in samples at the processing rate of the response last handed over (0: none).
    int getResponseLength() const noexcept { return handedOverLength.load (std::memory_order_acquire); }

    // The layout that runs now (while process does not run; empty without a response).
    PartitionedResponse::Layout getRunningLayout() const;

    // The partitions that suit a response of `length` samples run in blocks of `blockSize`: a
    // head of at least the block size (rounded up to a power of two), and longer tails for long
    // responses, by a rough count of instructions per sample.
    static PartitionedResponse::Layout choosePartitions (int blockSize, int length);

    // The layouts a response is built in for blocks up to `largestBlock`: one per power of two
    // from 16, the largest for `largestBlock` itself, each only where it differs from the one
    // before.
    static std::vector<PartitionedResponseSet::Choice> chooseLayouts (int largestBlock, int length);

    // The head's partition size of choosePartitions.
    static int choosePartitionSize (int blockSize, int length)   { return choosePartitions (blockSize, length).head; }

    static constexpr double crossfadeSeconds = 0.05;

    // Samples of kept input a new response runs while it is primed, per sample of the block.
    static constexpr int primingShare = 4;

private:
    bool keep (const ImpulseResponseLoader::Response& response, bool handOver, const std::function<bool()>& stillWanted);
    std::unique_ptr<PartitionedResponseSet> build (double rate, int blockSize);
    void post (std::unique_ptr<PartitionedResponseSet> response);
    void collectRetired();
    void dropResponses();   // only while nothing processes
    bool retire (PartitionedResponseSet* response) noexcept;
    void takePending() noexcept;
    void primeIncoming (const float* in, int numSamples) noexcept;
    void startFade (PartitionedResponseSet* next) noexcept;
    void processChunk (const float* in, float* out, int numSamples) noexcept;

    // Loading side, guarded by `lock` (never taken on the audio thread).
    std::mutex lock;
    ImpulseResponseLoader::Response source;
    std::uint64_t sourceId = 0;         // changes with each source that differs from the one before
    double loadRate = 0.0;
    int loadBlockSize = 0;
    int keptInputLength = 0;            // input each new response keeps: the longest since prepare

    // Hand-over: the newest response not yet taken, and the ones the audio thread is done with.
    std::atomic<PartitionedResponseSet*> pending { nullptr };
    static constexpr int retireCapacity = 8;
    std::array<PartitionedResponseSet*, retireCapacity> retired {};
    std::atomic<int> retireWritten { 0 }, retireFreed { 0 };
    std::atomic<bool> resetRequested { false };
    std::atomic<double> preparedRate { 0.0 };
    std::atomic<int> handedOverLength { 0 };

    // Audio side.
    PartitionedResponseSet* current = nullptr;
    PartitionedResponseSet* previous = nullptr;   // fading out (none: the dry signal fades out)
    PartitionedResponseSet* incoming = nullptr;   // being primed, to fade in next
    bool fading = false;
    int fadeSteps = 1, fadeRemaining = 0;
    std::vector<float> scratch;
    int chunkSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartitionedConvolution)
};
