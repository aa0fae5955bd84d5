#include "PartitionedResponseSet.h"
#include "SimdSwitches.h"

#include <algorithm>
#include <cstdint>

#if TORVO_SSE2
 #include <emmintrin.h>
#endif

namespace
{
    constexpr int scratchSize = 1024;

    // The kept input is read only when a new response comes: written past the caches (streaming
    // stores), a second of it for every convolution does not push the signal's working data out.
    // Only the audio thread reads it back, and a thread's loads see its own streaming stores, so
    // no fence follows them.
    void keepSamples (const float* in, float* out, int count) noexcept
    {
        int i = 0;

       #if TORVO_SSE2
        for (; i < count && (reinterpret_cast<std::uintptr_t> (out + i) & 15) != 0; ++i)
            out[i] = in[i];

        for (; i + 4 <= count; i += 4)
            _mm_stream_ps (out + i, _mm_loadu_ps (in + i));
       #endif

        for (; i < count; ++i)
            out[i] = in[i];
    }
}

PartitionedResponseSet::PartitionedResponseSet (const float* response, int lengthToUse, const std::vector<Choice>& choices,
                                                double sampleRateToUse)
    : length (juce::jmax (1, lengthToUse)),
      sampleRate (sampleRateToUse)
{
    jassert (! choices.empty());

    for (const auto& choice : choices)
        members.push_back ({ choice, std::make_unique<PartitionedResponse> (response, lengthToUse, choice.layout, sampleRateToUse) });

    if (members.empty())
        members.push_back ({ {}, std::make_unique<PartitionedResponse> (response, lengthToUse, PartitionedResponse::Layout {}, sampleRateToUse) });

    running = (int) members.size() - 1;

    scratch.assign ((size_t) scratchSize, 0.0f);
}

PartitionedResponseSet::~PartitionedResponseSet() = default;

void PartitionedResponseSet::reset() noexcept
{
    // With every state cleared, a layout the calls asked for takes over at once.
    if (warming >= 0)
        running = warming;

    warming = -1;
    members[(size_t) running].response->reset();
    std::fill (kept.begin(), kept.end(), 0.0f);
    keptWritten = 0;
    unprimed = keptSound = keptSilence = 0;
}

void PartitionedResponseSet::keepInput (int samples)
{
    kept.assign ((size_t) juce::jmax (0, samples), 0.0f);
    keptWritten = 0;
    keptSound = keptSilence = 0;
}

void PartitionedResponseSet::remember (const float* in, int numSamples) noexcept
{
    const auto capacity = (int) kept.size();

    if (capacity == 0 || numSamples <= 0)
        return;

    // Only the newest capacity samples matter.
    if (numSamples > capacity)
    {
        in += numSamples - capacity;
        numSamples = capacity;
    }

    const auto first = juce::jmin (numSamples, capacity - keptWritten);
    keepSamples (in, kept.data() + keptWritten, first);
    keepSamples (in + first, kept.data(), numSamples - first);
    keptWritten = (keptWritten + numSamples) % capacity;

    // How much of the newest input is silence, and how far back the oldest sound lies.
    auto silent = 0;

    while (silent < numSamples && in[numSamples - 1 - silent] == 0.0f)
        ++silent;

    if (silent == numSamples)
    {
        keptSilence = juce::jmin (capacity, keptSilence + numSamples);
        keptSound = keptSound > 0 ? juce::jmin (capacity, keptSound + numSamples) : 0;
        return;
    }

    keptSilence = silent;
    auto firstSound = 0;

    while (in[firstSound] == 0.0f)
        ++firstSound;

    keptSound = keptSound > 0 ? juce::jmin (capacity, keptSound + numSamples) : numSamples - firstSound;
}

void PartitionedResponseSet::takeInputFrom (PartitionedResponseSet& other) noexcept
{
    const auto capacity = (int) other.kept.size();
    const auto taken = juce::jmin (capacity, (int) kept.size());

    // A ring of the same size changes hands as it is (the other needs it no more), so a long
    // response costs the callback no copy; the other gets this one's silence.
    if (capacity == (int) kept.size())
    {
        std::swap (kept, other.kept);
        std::swap (keptWritten, other.keptWritten);
        std::swap (keptSound, other.keptSound);
        std::swap (keptSilence, other.keptSilence);
        unprimed = toRun (taken);
        return;
    }

    // A fresh response has kept nothing yet: its ring is silence from keepInput.
    keptWritten = 0;
    unprimed = 0;

    if (taken == 0)
        return;

    // The other's newest `taken` samples, oldest first: kept here for the next hand-over, and
    // the newest response length of them to run.
    const auto start = (other.keptWritten - taken + capacity) % capacity;
    const auto first = juce::jmin (taken, capacity - start);
    remember (other.kept.data() + start, first);
    remember (other.kept.data(), taken - first);
    unprimed = toRun (taken);
}

int PartitionedResponseSet::toRun (int taken) const noexcept
{
    // The newest response length of the input, from its oldest sound on (before that the state
    // is silence as it starts); nothing when all of that is silence.
    const auto window = juce::jmin (taken, length, keptSound);
    return keptSilence >= window ? 0 : window;
}

bool PartitionedResponseSet::primeSome (int maxSamples) noexcept
{
    const auto capacity = (int) kept.size();
    auto& response = *members[(size_t) running].response;

    for (auto budget = juce::jmin (maxSamples, unprimed); budget > 0;)
    {
        const auto at = (keptWritten - unprimed + capacity) % capacity;
        const auto piece = juce::jmin (budget, (int) scratch.size(), capacity - at);
        response.process (kept.data() + at, scratch.data(), piece);
        unprimed -= piece;
        budget -= piece;
    }

    return unprimed == 0;
}

void PartitionedResponseSet::queueInput (const float* in, int numSamples) noexcept
{
    remember (in, numSamples);
    unprimed = juce::jmin ((int) kept.size(), unprimed + juce::jmax (0, numSamples));
}

void PartitionedResponseSet::startWarming (int index) noexcept
{
    // A layout that ran before holds stale state: it starts from silence.
    members[(size_t) index].response->reset();
    warming = index;
    warmedSamples = 0;
}

void PartitionedResponseSet::observe (int numSamples) noexcept
{
    if (members.size() < 2)
        return;

    windowFilled += numSamples;
    ++windowCalls;

    if (windowFilled < windowSamples)
        return;

    // The layout for the mean call: the first whose block size reaches it, else the largest.
    const auto mean = (windowFilled + windowCalls - 1) / windowCalls;
    auto wanted = (int) members.size() - 1;

    for (int i = 0; i < (int) members.size(); ++i)
        if (members[(size_t) i].choice.blockSize >= mean)
        {
            wanted = i;
            break;
        }

    windowFilled = 0;
    windowCalls = 0;

    if (wanted == running)
        warming = -1;
    else if (wanted == lastWanted && wanted != warming)
        startWarming (wanted);

    lastWanted = wanted;
}

void PartitionedResponseSet::process (const float* in, float* out, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    observe (numSamples);

    // The warming layout reads the input before out (which may be in) is written.
    if (warming >= 0)
    {
        auto& next = *members[(size_t) warming].response;

        for (int done = 0; done < numSamples;)
        {
            const auto count = juce::jmin (numSamples - done, (int) scratch.size());
            next.process (in + done, scratch.data(), count);
            done += count;
        }

        warmedSamples = (int) juce::jmin ((long long) length, (long long) warmedSamples + numSamples);
    }

    members[(size_t) running].response->process (in, out, numSamples);

    // Its output has covered a whole response length of input: from the next call on it is the
    // running layout's output, to rounding.
    if (warming >= 0 && warmedSamples >= length)
    {
        running = warming;
        warming = -1;
    }
}
