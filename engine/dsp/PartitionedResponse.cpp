#include "PartitionedResponse.h"

#include <algorithm>
#include <cstring>

#if defined (__SSE2__) || defined (_M_X64) || defined (_M_AMD64)
 #include <emmintrin.h>
 #define TORVO_MAC_SSE2 1
#else
 #define TORVO_MAC_SSE2 0
#endif

int PartitionedResponse::headLength (int lengthToUse, const Layout& layout) noexcept
{
    const auto whole = juce::jmax (1, lengthToUse);
    return layout.tails.empty() ? whole : juce::jmin (whole, 2 * layout.tails.front());
}

PartitionedResponse::PartitionedResponse (const float* response, int lengthToUse, int partitionSizeToUse,
                                          double sampleRateToUse)
    : PartitionedResponse (response, lengthToUse, Layout { partitionSizeToUse, {} }, sampleRateToUse)
{
}

PartitionedResponse::PartitionedResponse (const float* response, int lengthToUse, const Layout& layout,
                                          double sampleRateToUse)
    : length (juce::jmax (1, lengthToUse)),
      partitionSize (juce::jmax (16, layout.head)),
      numSlots (partitionSize),
      numPartitions ((headLength (lengthToUse, layout) + partitionSize - 1) / partitionSize),
      sampleRate (sampleRateToUse),
      fft (2 * partitionSize)
{
    jassert (juce::isPowerOfTwo (layout.head) && layout.head >= 16);

    const auto spectrumSize = (size_t) (2 * numSlots);
    const auto fftSize = (size_t) fft.getSize();

    partitions.assign (spectrumSize * (size_t) numPartitions, 0.0f);
    delayLine.assign (spectrumSize * (size_t) numPartitions, 0.0f);
    tail.assign (spectrumSize, 0.0f);
    spectrum.assign (spectrumSize, 0.0f);
    time.assign (fftSize, 0.0f);
    work.assign (fftSize, 0.0f);
    input.assign ((size_t) partitionSize, 0.0f);
    overlap.assign ((size_t) partitionSize, 0.0f);

    // The inverse transform is unscaled: 1 / N goes into the partitions.
    const auto scale = 1.0f / (float) fft.getSize();

    for (int p = 0; p < numPartitions; ++p)
    {
        std::fill (time.begin(), time.end(), 0.0f);

        if (response != nullptr && lengthToUse > 0)
        {
            const auto start = p * partitionSize;
            const auto count = juce::jmin (partitionSize, headLength (lengthToUse, layout) - start);

            for (int i = 0; i < count; ++i)
                time[(size_t) i] = response[start + i] * scale;
        }
        else if (p == 0)
        {
            time[0] = scale;
        }

        auto* h = spectrumOf (partitions, p);
        fft.forward (time.data(), h, h + numSlots, work.data());
    }

    std::fill (time.begin(), time.end(), 0.0f);
    tailOutput.assign ((size_t) partitionSize, 0.0f);

    // Each tail takes its share of the response, up to the next tail's start.
    for (size_t k = 0; k < layout.tails.size() && response != nullptr; ++k)
    {
        const auto size = layout.tails[k];
        const auto start = 2 * size;
        const auto end = k + 1 < layout.tails.size() ? juce::jmin (lengthToUse, 2 * layout.tails[k + 1]) : lengthToUse;
        jassert (size >= 2 * partitionSize && (k == 0 || size >= 2 * layout.tails[k - 1]));

        if (end <= start)
            break;

        tails.push_back (std::make_unique<PartitionedTail> (response + start, end - start, size));
    }
}

PartitionedResponse::~PartitionedResponse() = default;

void PartitionedResponse::reset() noexcept
{
    std::fill (delayLine.begin(), delayLine.end(), 0.0f);
    std::fill (input.begin(), input.end(), 0.0f);
    std::fill (overlap.begin(), overlap.end(), 0.0f);
    std::fill (tail.begin(), tail.end(), 0.0f);
    position = 0;
    newest = 0;

    for (auto& part : tails)
        part->reset();
}

void PartitionedResponse::process (const float* in, float* out, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const auto count = juce::jmin (numSamples - done, partitionSize - position);
        processPiece (in + done, out + done, count);
        done += count;
    }
}

void PartitionedResponse::processPiece (const float* in, float* out, int numSamples) noexcept
{
    // The tails read the input before out (which may be in) is written.
    if (! tails.empty())
    {
        std::fill (tailOutput.begin(), tailOutput.begin() + numSamples, 0.0f);

        for (auto& part : tails)
            part->process (in, tailOutput.data(), numSamples);
    }

    std::memcpy (input.data() + position, in, sizeof (float) * (size_t) numSamples);

    // The current partition's input so far, zero-padded to the transform size.
    std::memcpy (time.data(), input.data(), sizeof (float) * (size_t) partitionSize);
    std::fill (time.begin() + partitionSize, time.end(), 0.0f);

    auto* x = spectrumOf (delayLine, newest);
    fft.forward (time.data(), x, x + numSlots, work.data());

    // A new partition starts: sum what the older input partitions contribute to it.
    if (position == 0)
    {
        std::fill (tail.begin(), tail.end(), 0.0f);
        auto slot = newest;

        for (int p = 1; p < numPartitions; ++p)
        {
            if (++slot == numPartitions)
                slot = 0;

            const auto* older = spectrumOf (delayLine, slot);
            const auto* h = spectrumOf (partitions, p);
            multiplyAdd (older, older + numSlots, h, h + numSlots, tail.data(), tail.data() + numSlots,
                         tail.data(), tail.data() + numSlots, numSlots);
        }
    }

    const auto* h0 = partitions.data();
    multiplyAdd (x, x + numSlots, h0, h0 + numSlots, tail.data(), tail.data() + numSlots,
                 spectrum.data(), spectrum.data() + numSlots, numSlots);
    fft.inverse (spectrum.data(), spectrum.data() + numSlots, time.data(), work.data());

    for (int i = 0; i < numSamples; ++i)
        out[i] = time[(size_t) (position + i)] + overlap[(size_t) (position + i)];

    if (! tails.empty())
        for (int i = 0; i < numSamples; ++i)
            out[i] += tailOutput[(size_t) i];

    position += numSamples;

    if (position == partitionSize)
    {
        std::memcpy (overlap.data(), time.data() + partitionSize, sizeof (float) * (size_t) partitionSize);
        std::fill (input.begin(), input.end(), 0.0f);
        position = 0;
        newest = newest == 0 ? numPartitions - 1 : newest - 1;
    }
}

void PartitionedResponse::multiplyAdd (const float* xRe, const float* xIm, const float* hRe, const float* hIm,
                                       const float* baseRe, const float* baseIm, float* destRe, float* destIm,
                                       int numSlots) noexcept
{
    // Slot 0 holds two real values (DC and Nyquist).
    const auto dc = baseRe[0] + xRe[0] * hRe[0];
    const auto nyquist = baseIm[0] + xIm[0] * hIm[0];

#if TORVO_MAC_SSE2
    for (int k = 0; k < numSlots; k += 4)
    {
        const auto xr = _mm_loadu_ps (xRe + k), xi = _mm_loadu_ps (xIm + k);
        const auto hr = _mm_loadu_ps (hRe + k), hi = _mm_loadu_ps (hIm + k);
        const auto re = _mm_sub_ps (_mm_mul_ps (xr, hr), _mm_mul_ps (xi, hi));
        const auto im = _mm_add_ps (_mm_mul_ps (xr, hi), _mm_mul_ps (xi, hr));
        _mm_storeu_ps (destRe + k, _mm_add_ps (_mm_loadu_ps (baseRe + k), re));
        _mm_storeu_ps (destIm + k, _mm_add_ps (_mm_loadu_ps (baseIm + k), im));
    }
#else
    for (int k = 0; k < numSlots; ++k)
    {
        const auto re = xRe[k] * hRe[k] - xIm[k] * hIm[k];
        const auto im = xRe[k] * hIm[k] + xIm[k] * hRe[k];
        destRe[k] = baseRe[k] + re;
        destIm[k] = baseIm[k] + im;
    }
#endif

    destRe[0] = dc;
    destIm[0] = nyquist;
}
