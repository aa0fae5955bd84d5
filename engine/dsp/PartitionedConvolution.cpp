#include "PartitionedConvolution.h"

#include <cmath>
#include <cstring>

PartitionedConvolution::PartitionedConvolution() = default;

PartitionedConvolution::~PartitionedConvolution()
{
    const std::lock_guard<std::mutex> guard (lock);
    dropResponses();
}

void PartitionedConvolution::dropResponses()
{
    collectRetired();
    delete pending.exchange (nullptr);

    if (previous != current)
        delete previous;

    delete current;
    previous = current = nullptr;
    fading = false;
    fadeRemaining = 0;
}

int PartitionedConvolution::choosePartitionSize (int blockSize, int length) noexcept
{
    const auto smallest = juce::jmax (16, juce::nextPowerOfTwo (juce::jmax (1, blockSize)));
    const auto largest = juce::jmax (smallest, juce::nextPowerOfTwo (juce::jmax (1, length)));
    const auto calls = (double) juce::jmax (1, blockSize);

    // Rough instruction counts per sample: two transforms and the newest partition per call, the
    // older partitions once per partition.
    const auto cost = [&] (int size)
    {
        const auto bits = std::log2 ((double) size);
        const auto transform = 2.5 * size * bits + 15.0 * size;
        const auto partitions = std::ceil ((double) length / size);
        return (2.0 * transform + 3.5 * size) / calls + 3.5 * juce::jmax (0.0, partitions - 1.0);
    };

    auto best = smallest;

    for (auto size = smallest * 2; size <= juce::jmin (largest, smallest * 8); size *= 2)
        if (cost (size) < cost (best))
            best = size;

    return best;
}

std::unique_ptr<PartitionedResponse> PartitionedConvolution::build (double rate, int blockSize) const
{
    const auto samples = ImpulseResponseLoader::prepareForRate (source, rate);
    const auto length = samples.getNumSamples();
    return std::make_unique<PartitionedResponse> (samples.getReadPointer (0), length,
                                                  choosePartitionSize (blockSize, length), rate);
}

void PartitionedConvolution::prepare (double sampleRate, int maximumBlockSize)
{
    if (! (sampleRate > 0.0) || maximumBlockSize <= 0)
        return;

    const std::lock_guard<std::mutex> guard (lock);
    dropResponses();

    loadRate = sampleRate;
    loadBlockSize = maximumBlockSize;
    chunkSize = maximumBlockSize;
    scratch.assign ((size_t) chunkSize, 0.0f);
    fadeSteps = juce::jmax (1, (int) std::floor (crossfadeSeconds * sampleRate));
    resetRequested = false;

    // Nothing runs now: the response is in place for the first block.
    if (source.isValid())
    {
        current = build (sampleRate, maximumBlockSize).release();
        handedOverLength = current->getLength();
    }

    preparedRate.store (sampleRate, std::memory_order_release);
}

bool PartitionedConvolution::setImpulseResponse (const ImpulseResponseLoader::Response& response)
{
    return keep (response, false);
}

bool PartitionedConvolution::loadImpulseResponse (const ImpulseResponseLoader::Response& response)
{
    return keep (response, true);
}

bool PartitionedConvolution::keep (const ImpulseResponseLoader::Response& response, bool handOver)
{
    if (! response.isValid())
        return false;

    const std::lock_guard<std::mutex> guard (lock);
    source.samples.makeCopyOf (response.samples);
    source.sampleRate = response.sampleRate;
    collectRetired();

    if (handOver && loadRate > 0.0)
        post (build (loadRate, loadBlockSize));

    return true;
}

void PartitionedConvolution::post (std::unique_ptr<PartitionedResponse> response)
{
    handedOverLength = response->getLength();

    // A response the audio thread never took is freed here.
    delete pending.exchange (response.release(), std::memory_order_acq_rel);
}

void PartitionedConvolution::collectRetired()
{
    const auto written = retireWritten.load (std::memory_order_acquire);

    for (auto freed = retireFreed.load (std::memory_order_relaxed); freed != written; ++freed)
    {
        delete retired[(size_t) (freed % retireCapacity)];
        retireFreed.store (freed + 1, std::memory_order_release);
    }
}

bool PartitionedConvolution::retire (PartitionedResponse* response) noexcept
{
    if (response == nullptr)
        return true;

    const auto written = retireWritten.load (std::memory_order_relaxed);

    if (written - retireFreed.load (std::memory_order_acquire) >= retireCapacity)
        return false;

    retired[(size_t) (written % retireCapacity)] = response;
    retireWritten.store (written + 1, std::memory_order_release);
    return true;
}

void PartitionedConvolution::takePending() noexcept
{
    // One cross-fade at a time, and only with room to hand the old response back.
    if (fading || previous != nullptr || pending.load (std::memory_order_relaxed) == nullptr)
        return;

    if (retireWritten.load (std::memory_order_relaxed) - retireFreed.load (std::memory_order_acquire) >= retireCapacity)
        return;

    auto* next = pending.exchange (nullptr, std::memory_order_acq_rel);

    if (next == nullptr)
        return;

    if (next->getSampleRate() != preparedRate.load (std::memory_order_relaxed))
    {
        retire (next);
        return;
    }

    previous = current;
    current = next;
    fading = true;
    fadeRemaining = fadeSteps;
}

void PartitionedConvolution::reset() noexcept
{
    if (current != nullptr)
        current->reset();

    // A reset ends a cross-fade at once.
    fading = false;
    fadeRemaining = 0;

    if (retire (previous))
        previous = nullptr;
}

void PartitionedConvolution::process (const float* in, float* out, int numSamples) noexcept
{
    if (resetRequested.exchange (false, std::memory_order_acq_rel))
        reset();

    if (previous != nullptr && ! fading && retire (previous))
        previous = nullptr;

    if (chunkSize > 0)
        takePending();

    if (current == nullptr)
    {
        if (in != out)
            std::memcpy (out, in, sizeof (float) * (size_t) juce::jmax (0, numSamples));

        return;
    }

    if (! fading)
    {
        current->process (in, out, numSamples);
        return;
    }

    for (int done = 0; done < numSamples;)
    {
        const auto count = juce::jmin (numSamples - done, chunkSize);
        processChunk (in + done, out + done, count);
        done += count;
    }
}

void PartitionedConvolution::processChunk (const float* in, float* out, int numSamples) noexcept
{
    if (! fading)
    {
        current->process (in, out, numSamples);
        return;
    }

    // The old output (or the dry signal) into scratch first: in may be out.
    if (previous != nullptr)
        previous->process (in, scratch.data(), numSamples);
    else
        std::memcpy (scratch.data(), in, sizeof (float) * (size_t) numSamples);

    current->process (in, out, numSamples);

    const auto steps = (float) fadeSteps;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto oldWeight = fadeRemaining > 0 ? (float) --fadeRemaining / steps : 0.0f;
        out[i] = out[i] * (1.0f - oldWeight) + scratch[(size_t) i] * oldWeight;
    }

    if (fadeRemaining == 0)
    {
        fading = false;

        if (retire (previous))
            previous = nullptr;
    }
}
