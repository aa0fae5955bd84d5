#pragma once

#include "RealFft.h"

#include <vector>

// One impulse response split into uniform partitions, with the state that runs it: a
// frequency-domain delay line, overlap-add and zero latency. Each call transforms the samples
// gathered so far in the current partition once forwards and once back; the older partitions are
// summed once per partition. Built (allocated) off the audio thread; process and reset never
// allocate.
class PartitionedResponse
{
public:
    // response: samples at sampleRate, used as given. partitionSize: a power of two, at least 16.
    PartitionedResponse (const float* response, int length, int partitionSize, double sampleRate);
    ~PartitionedResponse();

    // Any number of samples; in and out may be the same buffer.
    void process (const float* in, float* out, int numSamples) noexcept;
    void reset() noexcept;

    int getLength() const noexcept            { return length; }
    int getPartitionSize() const noexcept     { return partitionSize; }
    int getNumPartitions() const noexcept     { return numPartitions; }
    double getSampleRate() const noexcept     { return sampleRate; }

    // dest = base + x h over one spectrum (RealFft layout); dest may be base.
    static void multiplyAdd (const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                             const float* baseRe, const float* baseIm, float* destRe, float* destIm,
                             int numSlots) noexcept;

private:
    void processPiece (const float* in, float* out, int numSamples) noexcept;
    float* spectrumOf (std::vector<float>& store, int index) noexcept   { return store.data() + (size_t) index * 2 * (size_t) numSlots; }

    const int length, partitionSize, numSlots, numPartitions;
    const double sampleRate;
    RealFft fft;

    std::vector<float> partitions;   // numPartitions spectra: numSlots re, then numSlots im
    std::vector<float> delayLine;    // spectra of the last numPartitions input partitions
    std::vector<float> tail, spectrum, time, work, input, overlap;
    int position = 0;                // samples gathered in the current partition
    int newest = 0;                  // delay-line slot of the current partition

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartitionedResponse)
};
