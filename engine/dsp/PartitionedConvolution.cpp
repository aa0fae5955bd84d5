#include "PartitionedConvolution.h"

#include <cmath>
#include <cstring>
#include <functional>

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
    delete incoming;
    incoming = nullptr;

    if (previous != current)
        delete previous;

    delete current;
    previous = current = nullptr;
    fading = false;
    fadeRemaining = 0;
}

PartitionedResponse::Layout PartitionedConvolution::choosePartitions (int blockSize, int length)
{
    blockSize = juce::jmax (1, blockSize);
    length = juce::jmax (1, length);
    const auto smallest = juce::jmax (16, juce::nextPowerOfTwo (blockSize));
    const auto largest = juce::jmax (smallest, juce::nextPowerOfTwo (length));
    constexpr int largestTail = 16384;

    // Rough instruction counts of one real transform of 2 P points and of one partition's
    // multiply-accumulate.
    const auto transform = [] (double size) { return 2.5 * size * std::log2 (size) + 15.0 * size; };
    const auto partitions = [] (int samples, int size) { return (double) ((samples + size - 1) / size); };

    // The head: two transforms and the newest partition per call, the older partitions once per
    // partition.
    const auto headCost = [&] (int size, int covered)
    {
        return (2.0 * transform (size) + 3.5 * size) / blockSize + 3.5 * juce::jmax (0.0, partitions (covered, size) - 1.0);
    };

    // A tail: two transforms and every partition once per frame.
    const auto tailCost = [&] (int size, int covered)
    {
        return (2.0 * transform (size) + 3.5 * size * partitions (covered, size)) / size;
    };

    // Cheapest run of tails from 2 size on: this one to the end, or up to 2 next and on from there.
    struct Choice { double cost; std::vector<int> tails; };

    std::function<Choice (int)> tailsFrom = [&] (int size) -> Choice
    {
        Choice best { tailCost (size, length - 2 * size), { size } };

        for (auto nextSize = 2 * size; nextSize <= juce::jmin (largestTail, 16 * size) && 2 * nextSize < length; nextSize *= 2)
        {
            auto rest = tailsFrom (nextSize);
            const auto cost = tailCost (size, 2 * (nextSize - size)) + rest.cost;

            if (cost < best.cost)
            {
                rest.tails.insert (rest.tails.begin(), size);
                best = { cost, std::move (rest.tails) };
            }
        }

        return best;
    };

    PartitionedResponse::Layout best { smallest, {} };
    auto bestCost = headCost (smallest, length);

    for (auto head = smallest; head <= juce::jmin (largest, smallest * 8); head *= 2)
    {
        if (headCost (head, length) < bestCost)
        {
            bestCost = headCost (head, length);
            best = { head, {} };
        }

        for (auto first = 2 * head; first <= juce::jmin (largestTail, 16 * head) && 2 * first < length; first *= 2)
        {
            auto rest = tailsFrom (first);
            const auto cost = headCost (head, 2 * first) + rest.cost;

            if (cost < bestCost)
            {
                bestCost = cost;
                best = { head, std::move (rest.tails) };
            }
        }
    }

    return best;
}

std::vector<PartitionedResponseSet::Choice> PartitionedConvolution::chooseLayouts (int largestBlock, int length)
{
    largestBlock = juce::jmax (1, largestBlock);
    std::vector<PartitionedResponseSet::Choice> choices;

    for (auto block = 16;; block *= 2)
    {
        const auto last = block >= largestBlock;
        const auto blockSize = last ? largestBlock : block;
        auto layout = choosePartitions (blockSize, length);

        if (! choices.empty() && choices.back().layout.head == layout.head && choices.back().layout.tails == layout.tails)
            choices.back().blockSize = blockSize;
        else
            choices.push_back ({ blockSize, std::move (layout) });

        if (last)
            return choices;
    }
}

std::unique_ptr<PartitionedResponseSet> PartitionedConvolution::build (double rate, int blockSize)
{
    const auto samples = ImpulseResponseLoader::prepareForRate (source, rate);
    const auto length = samples.getNumSamples();
    auto response = std::make_unique<PartitionedResponseSet> (samples.getReadPointer (0), length,
                                                              chooseLayouts (blockSize, length), rate);
    response->setSourceId (sourceId);

    // At least a second, and never less than the response before kept, so that a longer response
    // after a shorter one finds its input.
    keptInputLength = juce::jmax (keptInputLength, length, (int) std::ceil (rate));
    response->keepInput (keptInputLength);
    return response;
}

void PartitionedConvolution::prepare (double sampleRate, int maximumBlockSize)
{
    if (! (sampleRate > 0.0) || maximumBlockSize <= 0)
        return;

    const std::lock_guard<std::mutex> guard (lock);
    dropResponses();

    loadRate = sampleRate;
    loadBlockSize = maximumBlockSize;
    keptInputLength = 0;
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
    return keep (response, false, {});
}

bool PartitionedConvolution::loadImpulseResponse (const ImpulseResponseLoader::Response& response,
                                                  const std::function<bool()>& stillWanted)
{
    return keep (response, true, stillWanted);
}

bool PartitionedConvolution::keep (const ImpulseResponseLoader::Response& response, bool handOver,
                                   const std::function<bool()>& stillWanted)
{
    if (! response.isValid())
        return false;

    const std::lock_guard<std::mutex> guard (lock);

    if (stillWanted != nullptr && ! stillWanted())
        return false;

    const auto& kept = source.samples;
    const auto& given = response.samples;
    const auto same = source.sampleRate == response.sampleRate && kept.getNumSamples() == given.getNumSamples()
                   && kept.getNumChannels() > 0 && given.getNumChannels() > 0
                   && std::memcmp (kept.getReadPointer (0), given.getReadPointer (0), sizeof (float) * (size_t) given.getNumSamples()) == 0;

    if (! same)
        ++sourceId;

    source.samples.makeCopyOf (response.samples);
    source.sampleRate = response.sampleRate;
    collectRetired();

    if (handOver && loadRate > 0.0)
        post (build (loadRate, loadBlockSize));

    return true;
}

void PartitionedConvolution::post (std::unique_ptr<PartitionedResponseSet> response)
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

bool PartitionedConvolution::retire (PartitionedResponseSet* response) noexcept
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
    if (pending.load (std::memory_order_relaxed) == nullptr)
        return;

    const auto waitingToBeFreed = retireWritten.load (std::memory_order_relaxed) - retireFreed.load (std::memory_order_acquire);

    // One cross-fade at a time, and only with room to hand the old response back.
    if (fading || previous != nullptr || waitingToBeFreed >= retireCapacity)
        return;

    auto* next = pending.exchange (nullptr, std::memory_order_acq_rel);

    if (next == nullptr)
        return;

    if (next->getSampleRate() != preparedRate.load (std::memory_order_relaxed))
    {
        retire (next);
        return;
    }

    // A first response fades in from the dry signal at once.
    if (current == nullptr)
    {
        startFade (next);
        return;
    }

    // A later one is primed with the input the one before kept; a newer one takes the place (and
    // the input) of one still priming.
    auto* source = incoming != nullptr ? incoming : current;
    next->takeInputFrom (*source);
    retire (incoming);
    incoming = next;
}

void PartitionedConvolution::primeIncoming (const float* in, int numSamples) noexcept
{
    // The input before this block first; once it has all run, the new response takes this block
    // as the one it fades in with.
    if (incoming->primeSome (primingShare * juce::jmax (0, numSamples)) && previous == nullptr)
    {
        auto* next = incoming;
        incoming = nullptr;
        startFade (next);
        return;
    }

    incoming->queueInput (in, numSamples);
}

void PartitionedConvolution::startFade (PartitionedResponseSet* next) noexcept
{
    previous = current;
    current = next;
    fading = true;
    fadeRemaining = fadeSteps;
}

PartitionedResponse::Layout PartitionedConvolution::getRunningLayout() const
{
    return current != nullptr ? current->getRunningChoice().layout : PartitionedResponse::Layout { 0, {} };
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

    // From silence a response needs no priming: one waiting takes over.
    if (incoming != nullptr)
    {
        incoming->reset();

        if (previous == nullptr && retire (current))
        {
            current = incoming;
            incoming = nullptr;
        }
    }
}

void PartitionedConvolution::process (const float* in, float* out, int numSamples) noexcept
{
    // A reset asked for while a new response is handed over or fades in is that hand-over's own:
    // the new response starts afresh from the input kept, and clearing that would click.
    if (resetRequested.exchange (false, std::memory_order_acq_rel) && pending.load (std::memory_order_acquire) == nullptr
        && incoming == nullptr && ! fading)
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

    if (incoming != nullptr)
        primeIncoming (in, numSamples);

    current->remember (in, numSamples);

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
