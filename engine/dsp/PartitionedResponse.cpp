#include "PartitionedResponse.h"
#include "SimdSwitches.h"
#include "VectorLanes.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace
{
#if TORVO_VECTOR_TYPES
    using namespace VectorLanes;

    // The running sums of Vectors vectors of slots from slot k on.
    template <typename Lanes, int Vectors>
    struct SlotSums
    {
        static constexpr int width = (int) (sizeof (Lanes) / sizeof (float));
        Lanes re[Vectors], im[Vectors];
        Lanes dc, nyquist;   // lane 0: slot 0's two real sums (first step only)

        __attribute__ ((always_inline)) void load (const float* start, int n, int k) noexcept
        {
            for (int j = 0; j < Vectors; ++j)
            {
                if (start != nullptr)
                {
                    loadLanes (re[j], start + k + j * width);
                    loadLanes (im[j], start + n + k + j * width);
                }
                else
                {
                    re[j] = Lanes {};
                    im[j] = Lanes {};
                }
            }

            dc = re[0];
            nyquist = im[0];
        }

        template <bool slotZero>
        __attribute__ ((always_inline)) void add (const float* x, const float* h, int n, int k) noexcept
        {
            for (int j = 0; j < Vectors; ++j)
            {
                Lanes xr, xi, hr, hi;
                loadLanes (xr, x + k + j * width);
                loadLanes (xi, x + n + k + j * width);
                loadLanes (hr, h + k + j * width);
                loadLanes (hi, h + n + k + j * width);
                const Lanes rr = xr * hr, ii = xi * hi;
                re[j] = re[j] + (rr - ii);
                im[j] = im[j] + (xr * hi + xi * hr);

                if (slotZero && j == 0)
                {
                    dc = dc + rr;
                    nyquist = nyquist + ii;
                }
            }
        }

        // Slot 0's lane is put in before the store: a scalar store after a vector store would
        // hold up the vector loads that read the sum next.
        template <bool slotZero>
        __attribute__ ((always_inline)) void store (float* dest, int n, int k) const noexcept
        {
            for (int j = 0; j < Vectors; ++j)
            {
                Lanes r = re[j], i = im[j];

                if (slotZero && j == 0)
                {
                    r[0] = dc[0];
                    i[0] = nyquist[0];
                }

                storeLanes (dest + k + j * width, r);
                storeLanes (dest + n + k + j * width, i);
            }
        }
    };

    template <typename Lanes, int Vectors, bool slotZero>
    __attribute__ ((always_inline)) inline void sumSlots (const PartitionedResponse::ProductSum& s, int k) noexcept
    {
        const auto n = s.numSlots;
        SlotSums<Lanes, Vectors> sums;
        sums.load (s.start, n, k);

        for (int p = 0; p < s.count; ++p)
            sums.template add<slotZero> (s.x[p], s.h[p], n, k);

        if (s.partial != nullptr)
            sums.template store<slotZero> (s.partial, n, k);

        sums.template add<slotZero> (s.xLast, s.hLast, n, k);
        sums.template store<slotZero> (s.dest, n, k);
    }

    // Vectors vectors of lanes per step: numSlots is a multiple of Vectors x width. Slot 0 holds DC
    // and Nyquist, whose products are xr hr and xi hi alone: the first step also sums those two in
    // lane 0. Each slot's sum runs in the same order whatever the width, so every width gives the
    // same bits.
    template <typename Lanes, int Vectors = 2>
    __attribute__ ((always_inline)) inline void sumProductsIn (const PartitionedResponse::ProductSum& s) noexcept
    {
        constexpr int perStep = Vectors * SlotSums<Lanes, Vectors>::width;
        sumSlots<Lanes, Vectors, true> (s, 0);

        for (int k = perStep; k < s.numSlots; k += perStep)
            sumSlots<Lanes, Vectors, false> (s, k);
    }
#endif

#if TORVO_AVX_DISPATCH
    __attribute__ ((target ("avx"))) void sumProductsAvx (const PartitionedResponse::ProductSum& s) noexcept
    {
        sumProductsIn<Lanes8> (s);
    }

    // Sixteen lanes, two vectors a step where numSlots allows (this file is compiled without
    // contraction into fused multiply-adds, which AVX-512 would otherwise allow).
    __attribute__ ((target ("avx512f"))) void sumProductsAvx512 (const PartitionedResponse::ProductSum& s) noexcept
    {
        if (s.numSlots % 32 == 0)
            sumProductsIn<Lanes16> (s);
        else
            sumProductsIn<Lanes16, 1> (s);
    }
#endif
}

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
    AlignedFloats time (fftSize, 0.0f);
    result.assign (fftSize, 0.0f);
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

    tailOutput.assign ((size_t) partitionSize, 0.0f);
    olderInputs.assign ((size_t) juce::jmax (1, numPartitions - 1), nullptr);

    for (int p = 1; p < numPartitions; ++p)
        olderPartitions.push_back (spectrumOf (partitions, p));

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

    // The current partition's input so far, zero-padded to the transform size. A piece that is
    // a whole partition needs no gathering.
    const auto* samples = in;

    if (numSamples < partitionSize)
    {
        std::memcpy (input.data() + position, in, sizeof (float) * (size_t) numSamples);
        samples = input.data();
    }

    auto* x = spectrumOf (delayLine, newest);
    fft.forwardPadded (samples, x, x + numSlots);

    ProductSum sum;
    sum.xLast = x;
    sum.hLast = partitions.data();
    sum.dest = spectrum.data();
    sum.numSlots = numSlots;

    if (position == 0)
    {
        // A new partition starts: what the older input partitions contribute to it, kept in
        // `tail` for the rest of the partition when this piece does not finish it.
        auto slot = newest;

        for (int p = 1; p < numPartitions; ++p)
        {
            if (++slot == numPartitions)
                slot = 0;

            olderInputs[(size_t) (p - 1)] = spectrumOf (delayLine, slot);
        }

        sum.x = olderInputs.data();
        sum.h = olderPartitions.data();
        sum.count = numPartitions - 1;
        sum.partial = numSamples < partitionSize ? tail.data() : nullptr;
    }
    else
    {
        sum.start = tail.data();
    }

    sumProducts (sum);
    fft.inverse (spectrum.data(), spectrum.data() + numSlots, result.data(), work.data());

    for (int i = 0; i < numSamples; ++i)
        out[i] = result[(size_t) (position + i)] + overlap[(size_t) (position + i)];

    if (! tails.empty())
        for (int i = 0; i < numSamples; ++i)
            out[i] += tailOutput[(size_t) i];

    position += numSamples;

    if (position == partitionSize)
    {
        std::memcpy (overlap.data(), result.data() + partitionSize, sizeof (float) * (size_t) partitionSize);

        if (numSamples < partitionSize)
            std::fill (input.begin(), input.end(), 0.0f);
        position = 0;
        newest = newest == 0 ? numPartitions - 1 : newest - 1;
    }
}

void PartitionedResponse::sumProducts (const ProductSum& s) noexcept
{
    jassert (s.numSlots % 16 == 0 && s.xLast != nullptr && s.hLast != nullptr && s.dest != nullptr);

#if TORVO_AVX_DISPATCH
    if (TorvoSimd::hasAvx512)
    {
        sumProductsAvx512 (s);
        return;
    }

    if (TorvoSimd::hasAvx)
    {
        sumProductsAvx (s);
        return;
    }
#endif

#if TORVO_VECTOR_TYPES
    sumProductsIn<Lanes4> (s);
#else
    const auto n = s.numSlots;

    for (int k = 0; k < n; ++k)
    {
        auto re = s.start != nullptr ? s.start[k] : 0.0f;
        auto im = s.start != nullptr ? s.start[n + k] : 0.0f;
        const auto dc = k == 0;

        const auto add = [&] (const float* x, const float* h)
        {
            re = re + (dc ? x[0] * h[0] : x[k] * h[k] - x[n + k] * h[n + k]);
            im = im + (dc ? x[n] * h[n] : x[k] * h[n + k] + x[n + k] * h[k]);
        };

        for (int p = 0; p < s.count; ++p)
            add (s.x[p], s.h[p]);

        if (s.partial != nullptr)
        {
            s.partial[k] = re;
            s.partial[n + k] = im;
        }

        add (s.xLast, s.hLast);
        s.dest[k] = re;
        s.dest[n + k] = im;
    }
#endif
}
