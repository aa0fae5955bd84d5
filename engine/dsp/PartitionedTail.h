#pragma once

#include "AlignedAllocator.h"
#include "RealFft.h"

#include <vector>

// The later part of a long response, from 2 P samples on, in partitions of P samples. Its input
// is gathered in frames of P samples; the transforms and sums for the frame just gathered run in
// small steps spread over the next frame, and their output is due one frame after that, which is
// what the 2 P samples of delay allow. Every call therefore costs about the same, without a lock
// or a thread. Built (allocated) off the audio thread; process and reset never allocate.
class PartitionedTail
{
public:
    // response: the samples from the part's start (2 P into the whole response), scaled as given.
    PartitionedTail (const float* response, int length, int partitionSize);
    ~PartitionedTail();

    // Adds the part's output for the next numSamples to out (in and out must differ). A call
    // never crosses a frame: numSamples <= getSamplesToFrameEnd().
    void process (const float* in, float* out, int numSamples) noexcept;
    void reset() noexcept;

    int getSamplesToFrameEnd() const noexcept   { return partitionSize - position; }
    int getPartitionSize() const noexcept       { return partitionSize; }
    int getNumPartitions() const noexcept       { return numPartitions; }

private:
    void runStep (int step) noexcept;
    float* spectrumOf (AlignedFloats& store, int index) noexcept   { return store.data() + (size_t) index * 2 * (size_t) numSlots; }

    const int partitionSize, numSlots, numPartitions;
    RealFft fft;
    const int transformSteps, numSteps;

    AlignedFloats partitions;          // numPartitions spectra: numSlots re, then numSlots im
    AlignedFloats delayLine;           // spectra of the last numPartitions frames
    AlignedFloats sum, filling, complete, result, work, ready, next, overlap;
    std::vector<int> dueAfter;         // cost of the steps up to and including each one
    int position = 0;                  // samples of the current frame so far
    int stepsDone = 0;                 // steps run on the previous frame
    int newest = 0;                    // delay-line slot of the previous frame

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartitionedTail)
};
