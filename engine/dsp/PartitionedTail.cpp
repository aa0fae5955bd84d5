/*
 * Convolves its input with the later part of a long response, a fixed number of partitions of P
 * samples each, at an even cost per call. The constructor transforms each partition once and
 * builds a table of running step costs. process gathers input into frames of P samples. The work
 * for the frame just gathered (its forward transform, one product per partition into a running
 * sum, the inverse, then the overlap-add) runs in steps, released as the next frame fills. Its
 * output is read out during the frame after that.
 */
#include "PartitionedTail.h"

#include "PartitionedResponse.h"

#include <algorithm>
#include <cstring>

namespace
{
    // Relative costs: a transform step, a partition's multiply-accumulate, the overlap-add.
    constexpr int transformStepCost = 2, partitionCost = 4, finishCost = 1;
}

// numPartitions rounds up and is at least one: a length of 100 with P = 32 gives 4 partitions, and
// a length of 0 gives 1.
PartitionedTail::PartitionedTail (const float* response, int length, int partitionSizeToUse)
    : partitionSize (juce::jmax (16, partitionSizeToUse)),
      numSlots (partitionSize),
      numPartitions (juce::jmax (1, (length + partitionSize - 1) / partitionSize)),
      fft (2 * partitionSize),
      transformSteps (fft.getNumSteps()),
      numSteps (2 * transformSteps + numPartitions + 1)
{
    jassert (juce::isPowerOfTwo (partitionSizeToUse) && partitionSizeToUse >= 16);

    const auto spectrumSize = (size_t) (2 * numSlots);
    const auto fftSize = (size_t) fft.getSize();

    partitions.assign (spectrumSize * (size_t) numPartitions, 0.0f);
    delayLine.assign (spectrumSize * (size_t) numPartitions, 0.0f);
    sum.assign (spectrumSize, 0.0f);
    filling.assign ((size_t) partitionSize, 0.0f);
    complete.assign ((size_t) partitionSize, 0.0f);
    result.assign (fftSize, 0.0f);
    work.assign (fftSize, 0.0f);
    ready.assign ((size_t) partitionSize, 0.0f);
    next.assign ((size_t) partitionSize, 0.0f);
    overlap.assign ((size_t) partitionSize, 0.0f);

    // The inverse transform is unscaled: 1 / N goes into the partitions.
    const auto scale = 1.0f / (float) fft.getSize();

    for (int p = 0; p < numPartitions; ++p)
    {
        std::fill (result.begin(), result.end(), 0.0f);
        const auto start = p * partitionSize;
        // A null response gives all-zero partitions; the last partition takes only the samples
        // left, and the rest of result stays zero as padding.
        const auto count = response != nullptr ? juce::jmin (partitionSize, length - start) : 0;

        for (int i = 0; i < count; ++i)
            result[(size_t) i] = response[start + i] * scale;

        auto* h = spectrumOf (partitions, p);
        fft.forward (result.data(), h, h + numSlots, work.data());
    }

    std::fill (result.begin(), result.end(), 0.0f);

    auto total = 0;

    // The costs are cumulative and rising: 3 transform steps and 2 partitions cost
    // 2,2,2,4,4,2,2,2,1 and give 2,4,6,10,14,16,18,20,21.
    for (int step = 0; step < numSteps; ++step)
    {
        if (step < transformSteps || (step >= transformSteps + numPartitions && step < numSteps - 1))
            total += transformStepCost;
        else if (step < transformSteps + numPartitions)
            total += partitionCost;
        else
            total += finishCost;

        dueAfter.push_back (total);
    }
}

PartitionedTail::~PartitionedTail() = default;

void PartitionedTail::reset() noexcept
{
    // The partition spectra and step costs are kept, so a reset part starts again from silence.
    for (auto* store : { &delayLine, &sum, &filling, &complete, &result, &work, &ready, &next, &overlap })
        std::fill (store->begin(), store->end(), 0.0f);

    position = 0;
    stepsDone = 0;
    newest = 0;
}

void PartitionedTail::process (const float* in, float* out, int numSamples) noexcept
{
    jassert (numSamples <= getSamplesToFrameEnd());
    numSamples = juce::jmin (numSamples, getSamplesToFrameEnd());

    // Output is added to out before in is copied, so a shared buffer would gather output as input.
    for (int i = 0; i < numSamples; ++i)
        out[i] += ready[(size_t) (position + i)];

    std::memcpy (filling.data() + position, in, sizeof (float) * (size_t) numSamples);
    position += numSamples;

    // The share of the previous frame's work that is due by now; all of it at the frame's end.
    const auto due = (int) ((long long) dueAfter.back() * position / partitionSize);

    // With a total of 21 and P = 16, position 8 gives due = 10, so the first four steps have run;
    // at position P, due equals the total and every step left runs.
    while (stepsDone < numSteps && dueAfter[(size_t) stepsDone] <= due)
        runStep (stepsDone++);

    if (position == partitionSize)
    {
        // The overlap-add step has just filled next, so it becomes the output for the coming
        // frame, and the frame just gathered becomes the input of the next frame's steps.
        std::swap (ready, next);
        std::swap (complete, filling);   // the whole frame is written again before the next swap
        position = 0;
        stepsDone = 0;
        // The slot moves backwards, so slot newest + p holds the frame p frames older.
        newest = newest == 0 ? numPartitions - 1 : newest - 1;
    }
}

void PartitionedTail::runStep (int step) noexcept
{
    auto* x = spectrumOf (delayLine, newest);

    if (step < transformSteps)
    {
        fft.forwardPaddedStep (step, complete.data(), x, x + numSlots);
        return;
    }

    step -= transformSteps;

    if (step < numPartitions)
    {
        // Partition p meets the frame p frames older than the previous one.
        const auto slot = (newest + step) % numPartitions;
        const auto* older = spectrumOf (delayLine, slot);
        const auto* h = spectrumOf (partitions, step);

        // The first product starts the sum.
        PartitionedResponse::ProductSum product;
        // Step 0 overwrites the previous frame's sum rather than adding to it.
        product.start = step == 0 ? nullptr : sum.data();
        product.xLast = older;
        product.hLast = h;
        product.dest = sum.data();
        product.numSlots = numSlots;
        PartitionedResponse::sumProducts (product);
        return;
    }

    step -= numPartitions;

    if (step < transformSteps)
    {
        fft.inverseStep (step, sum.data(), sum.data() + numSlots, result.data(), work.data());
        return;
    }

    // The first half of the inverse plus the half carried from the frame before gives this frame's
    // output; the new second half carries on to the next frame.
    for (int i = 0; i < partitionSize; ++i)
        next[(size_t) i] = result[(size_t) i] + overlap[(size_t) i];

    std::memcpy (overlap.data(), result.data() + partitionSize, sizeof (float) * (size_t) partitionSize);
}
