#pragma once

#include "AlignedAllocator.h"
#include "PartitionedTail.h"
#include "RealFft.h"

#include <cstdint>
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

    // Which response of its convolution this was built from: rebuilds of one response share it.
    void setSourceId (std::uint64_t id) noexcept  { sourceId = id; }
    std::uint64_t getSourceId() const noexcept    { return sourceId; }

    // A sum of pointwise products of spectra (RealFft layout: numSlots re, then numSlots im; slot 0
    // holds two real values). dest = start + x[0] h[0] + ... + x[count - 1] h[count - 1] + xLast hLast,
    // added in that order (the same result as one multiply-add per product); partial, when given,
    // receives the sum before xLast hLast. start may be null (zero) and dest may be start.
    struct ProductSum
    {
        const float* const* x = nullptr;
        const float* const* h = nullptr;
        int count = 0;
        const float* start = nullptr;
        float* partial = nullptr;
        const float* xLast = nullptr;
        const float* hLast = nullptr;
        float* dest = nullptr;
        int numSlots = 0;   // a multiple of 16
    };

    // Runs 8 lanes wide where the processor has AVX, else 4 (SSE2); the same bits either way.
    static void sumProducts (const ProductSum& sum) noexcept;

private:
    void processPiece (const float* in, float* out, int numSamples) noexcept;
    float* spectrumOf (AlignedFloats& store, int index) noexcept   { return store.data() + (size_t) index * 2 * (size_t) numSlots; }

    static int headLength (int length, const Layout& layout) noexcept;

    const int length, partitionSize, numSlots, numPartitions;
    const double sampleRate;
    RealFft fft;

    AlignedFloats partitions;        // numPartitions spectra: numSlots re, then numSlots im
    AlignedFloats delayLine;         // spectra of the last numPartitions input partitions
    AlignedFloats tail, spectrum, result, work, input, overlap, tailOutput;
    std::vector<const float*> olderInputs, olderPartitions;   // partitions 1 on, for the sum
    std::vector<std::unique_ptr<PartitionedTail>> tails;
    std::uint64_t sourceId = 0;
    int position = 0;                // samples gathered in the current partition
    int newest = 0;                  // delay-line slot of the current partition

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartitionedResponse)
};
