#pragma once

#include "PartitionedTail.h"
#include "RealFft.h"

#include <memory>
#include <vector>

// One impulse response with the state that runs it, at zero latency. The head (the start of the
// response, up to twice the first tail's partition size) runs in uniform partitions: each call
// transforms the samples gathered so far in the current partition once forwards and once back,
// and the older partitions are summed once per partition. The rest runs in tails of longer
// partitions (PartitionedTail), each starting at twice its partition size, whose work is spread
// evenly over the calls. Built (allocated) off the audio thread; process and reset never allocate.
class PartitionedResponse
{
public:
    // Partition sizes: powers of two, at least 16; each tail's at least twice the one before.
    // Tail k covers the response from 2 tails[k] to 2 tails[k + 1] (the last one to the end).
    struct Layout
    {
        int head = 16;
        std::vector<int> tails;
    };

    // response: samples at sampleRate, used as given.
    PartitionedResponse (const float* response, int length, const Layout& layout, double sampleRate);
    PartitionedResponse (const float* response, int length, int partitionSize, double sampleRate);
    ~PartitionedResponse();

    // Any number of samples; in and out may be the same buffer.
    void process (const float* in, float* out, int numSamples) noexcept;
    void reset() noexcept;

    int getLength() const noexcept            { return length; }
    int getPartitionSize() const noexcept     { return partitionSize; }    // the head's
    int getNumPartitions() const noexcept     { return numPartitions; }    // the head's
    int getNumTails() const noexcept          { return (int) tails.size(); }
    double getSampleRate() const noexcept     { return sampleRate; }

    // dest = base + x h over one spectrum (RealFft layout); dest may be base.
    static void multiplyAdd (const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                             const float* baseRe, const float* baseIm, float* destRe, float* destIm,
                             int numSlots) noexcept;

private:
    void processPiece (const float* in, float* out, int numSamples) noexcept;
    float* spectrumOf (std::vector<float>& store, int index) noexcept   { return store.data() + (size_t) index * 2 * (size_t) numSlots; }

    static int headLength (int length, const Layout& layout) noexcept;

    const int length, partitionSize, numSlots, numPartitions;
    const double sampleRate;
    RealFft fft;

    std::vector<float> partitions;   // numPartitions spectra: numSlots re, then numSlots im
    std::vector<float> delayLine;    // spectra of the last numPartitions input partitions
    std::vector<float> tail, spectrum, time, work, input, overlap, tailOutput;
    std::vector<std::unique_ptr<PartitionedTail>> tails;
    int position = 0;                // samples gathered in the current partition
    int newest = 0;                  // delay-line slot of the current partition

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartitionedResponse)
};
