#pragma once

#include "AlignedAllocator.h"
#include "PartitionedResponse.h"

#include <cstdint>
#include <memory>
#include <vector>

// One response built in several partition layouts, each suited to blocks up to a size, and run in
// the one that suits the blocks that actually come: a host announces its largest block and may
// send far shorter ones, which a layout for the announced size runs at many times the cost. The
// calls are counted over windows of samples; when two windows in a row ask for another layout,
// that one runs beside the current one (its output unused) until it has seen a response length of
// input, from which on its output is the same to rounding, and then takes over. The choice
// depends only on the calls, so the same blocks give the same output. Built (allocated) off the
// audio thread; process and reset never allocate.
class PartitionedResponseSet
{
public:
    struct Choice
    {
        int blockSize = 0;                  // the largest mean call this layout is chosen for
        PartitionedResponse::Layout layout;
    };

    // choices: rising block sizes, at least one; the last (the largest blocks) runs first.
    PartitionedResponseSet (const float* response, int length, const std::vector<Choice>& choices, double sampleRate);
    ~PartitionedResponseSet();

    // Any number of samples; in and out may be the same buffer.
    void process (const float* in, float* out, int numSamples) noexcept;

    // Clears the running state and the input kept.
    void reset() noexcept;

    // Keeps the last `samples` of input (allocates: off the audio thread, before it runs).
    void keepInput (int samples);

    // Adds input to what is kept (before process, where in is out).
    void remember (const float* in, int numSamples) noexcept;

    // Takes the input `other` kept, to be run by primeSome (only on a fresh response): once all of
    // it has run, the output is as if this response had always run. `other` keeps no input after.
    void takeInputFrom (PartitionedResponseSet& other) noexcept;

    // Runs up to `maxSamples` of the input taken or queued and not yet run, oldest first (output
    // unused, not counted as calls). True when none is left.
    bool primeSome (int maxSamples) noexcept;

    // Adds input to what is kept and to what primeSome has still to run.
    void queueInput (const float* in, int numSamples) noexcept;

    int getLength() const noexcept            { return length; }
    double getSampleRate() const noexcept     { return sampleRate; }

    // The layout that gives the output now.
    const Choice& getRunningChoice() const noexcept   { return members[(size_t) running].choice; }

    // Which response of its convolution this was built from: rebuilds of one response share it.
    void setSourceId (std::uint64_t id) noexcept  { sourceId = id; }
    std::uint64_t getSourceId() const noexcept    { return sourceId; }

    // Samples per window of calls that the choice looks at.
    static constexpr int windowSamples = 8192;

private:
    struct Member
    {
        Choice choice;
        std::unique_ptr<PartitionedResponse> response;
    };

    void observe (int numSamples) noexcept;
    int toRun (int taken) const noexcept;
    void startWarming (int index) noexcept;

    const int length;
    const double sampleRate;
    std::vector<Member> members;
    std::vector<float> scratch;          // the warming or priming layout's unused output
    AlignedFloats kept;                  // the newest input, a ring
    int keptWritten = 0;                 // where the next input goes in `kept`
    int unprimed = 0;                    // the newest input in `kept` that priming has still to run
    int keptSound = 0;                   // the newest input in `kept` from its oldest non-zero sample on
    int keptSilence = 0;                 // the newest input in `kept` that is silence (0)
    std::uint64_t sourceId = 0;
    int running = 0, warming = -1;
    int warmedSamples = 0;
    int windowFilled = 0, windowCalls = 0;
    int lastWanted = -1;                 // what the window before asked for

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartitionedResponseSet)
};
