#include "Ts9.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#if TORVO_SSE2
 #include <immintrin.h>
#endif

namespace
{
    // Rational soft clip, limited to +-1.
    double shape (double u) noexcept
    {
        const double v = 0.1071000671 * u + u / (0.37011709966 * u * u + 1.1605589854);
        return std::clamp (v, -1.0, 1.0);
    }

    // 1 - e^-h above 0, e^h - 1 below; the exponential in single precision (its error stays far
    // below the signal), the difference in double.
    double softClip (double h) noexcept
    {
        const float e = std::exp ((float) -std::abs (h));
        return h > 0.0 ? 1.0 - (double) e : (double) e - 1.0;
    }

   #if TORVO_VECTOR_TYPES
    typedef double Doubles2 __attribute__ ((vector_size (16)));
    typedef double Doubles4 __attribute__ ((vector_size (32)));

    // 0.33 shape (u), lane by lane in place: the same operations in the same order. By reference:
    // 32-byte vectors passed by value would change the ABI of a function without AVX.
    template <typename Lanes>
    __attribute__ ((always_inline)) inline void shapeLanes (Lanes& u) noexcept
    {
        Lanes v = 0.1071000671 * u + u / (0.37011709966 * u * u + 1.1605589854);
        v = v < -1.0 ? -1.0 : v;
        v = v > 1.0 ? 1.0 : v;
        u = 0.33 * v;
    }

    // out = 0.33 shape (3 (x + w)) and, in place, x = 0.33 shape (w 3 finalGain) over n samples,
    // the lanes' width at a time; returns the first sample left over.
    template <typename Lanes>
    __attribute__ ((always_inline)) inline int shapeSumLanes (const double* x, const double* w, double* out, int n) noexcept
    {
        constexpr int width = (int) (sizeof (Lanes) / sizeof (double));
        int i = 0;

        for (; i + width <= n; i += width)
        {
            Lanes a, b;
            std::memcpy (&a, x + i, sizeof (a));
            std::memcpy (&b, w + i, sizeof (b));
            Lanes v = 3.0 * (a + b);
            shapeLanes (v);
            std::memcpy (out + i, &v, sizeof (v));
        }

        return i;
    }

    template <typename Lanes>
    __attribute__ ((always_inline)) inline int shapeOutputLanes (const double* w, double* x, double gain, int n) noexcept
    {
        constexpr int width = (int) (sizeof (Lanes) / sizeof (double));
        int i = 0;

        for (; i + width <= n; i += width)
        {
            Lanes a;
            std::memcpy (&a, w + i, sizeof (a));
            Lanes v = a * gain * 3.0;
            shapeLanes (v);
            std::memcpy (x + i, &v, sizeof (v));
        }

        return i;
    }

   #if TORVO_AVX_DISPATCH
    __attribute__ ((target ("avx"))) int shapeSumAvx (const double* x, const double* w, double* out, int n) noexcept
    {
        return shapeSumLanes<Doubles4> (x, w, out, n);
    }

    __attribute__ ((target ("avx"))) int shapeOutputAvx (const double* w, double* x, double gain, int n) noexcept
    {
        return shapeOutputLanes<Doubles4> (w, x, gain, n);
    }
   #endif
   #endif

   #if TORVO_SSE2
    // softClip's exponential as the C library's expf computes it, so that the lanes give its
    // floats: e^x = 2^(k/32) 2^(r/32) with a table of 2^(i/32) and a cubic in r, in double
    // precision, rounded to float; with fused multiply-adds where the library uses them
    // (processors with AVX2 and FMA), else plain.
    namespace ExpF
    {
        constexpr double kPerUnit = 0x1.71547652b82fep+0 * 32;   // 32 / ln 2
        constexpr double shift = 0x1.8p+52;                       // rounds to an integer when added
        constexpr double c0 = 0x1.c6af84b912394p-5 / 32 / 32 / 32;
        constexpr double c1 = 0x1.ebfce50fac4f3p-3 / 32 / 32;
        constexpr double c2 = 0x1.62e42ff0c52d6p-1 / 32;

        // Below this e^x is under 2^-125, where 1 - e and e - 1 are +-1 exactly.
        constexpr double lowest = -87.0;

        // The bits of 2^(i/32) less i << 47: adding the rounded k shifted by 47 gives those of 2^(k/32).
        const std::array<std::uint64_t, 32> table = []
        {
            std::array<std::uint64_t, 32> bits {};

            for (std::uint64_t i = 0; i < 32; ++i)
            {
                const auto value = (double) std::exp2 ((long double) i / 32.0L);
                std::memcpy (&bits[i], &value, sizeof (value));
                bits[i] -= i << 47;
            }

            return bits;
        }();
    }

    // softClip on two samples, without fused multiply-adds.
    inline __m128d softClipTwo (__m128d h) noexcept
    {
        using namespace ExpF;
        const __m128d one = _mm_set1_pd (1.0);
        __m128d x = _mm_cvtps_pd (_mm_cvtpd_ps (_mm_or_pd (h, _mm_set1_pd (-0.0))));
        x = _mm_max_pd (_mm_set1_pd (lowest), x);

        const __m128d z = _mm_mul_pd (_mm_set1_pd (kPerUnit), x);
        __m128d kd = _mm_add_pd (z, _mm_set1_pd (shift));
        const __m128i ki = _mm_castpd_si128 (kd);
        kd = _mm_sub_pd (kd, _mm_set1_pd (shift));
        const __m128d r = _mm_sub_pd (z, kd);

        const auto low = (std::uint64_t) _mm_cvtsi128_si64 (ki) & 31u;
        const auto high = (std::uint64_t) _mm_cvtsi128_si64 (_mm_unpackhi_epi64 (ki, ki)) & 31u;
        const __m128i entries = _mm_set_epi64x ((long long) table[high], (long long) table[low]);
        const __m128d s = _mm_castsi128_pd (_mm_add_epi64 (entries, _mm_slli_epi64 (ki, 47)));

        const __m128d cubic = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (c0), r), _mm_set1_pd (c1));
        const __m128d r2 = _mm_mul_pd (r, r);
        __m128d y = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (c2), r), one);
        y = _mm_add_pd (_mm_mul_pd (cubic, r2), y);
        const __m128d e = _mm_cvtps_pd (_mm_cvtpd_ps (_mm_mul_pd (y, s)));

        const __m128d positive = _mm_cmpgt_pd (h, _mm_setzero_pd());
        return _mm_or_pd (_mm_and_pd (positive, _mm_sub_pd (one, e)), _mm_andnot_pd (positive, _mm_sub_pd (e, one)));
    }

    int softClipSse2 (double* v, int n) noexcept
    {
        int i = 0;

        for (; i + 2 <= n; i += 2)
            _mm_storeu_pd (v + i, softClipTwo (_mm_loadu_pd (v + i)));

        return i;
    }

   #if TORVO_AVX_DISPATCH
    // softClip on four samples at a time, with the fused multiply-adds of the library's own form.
    __attribute__ ((target ("avx2,fma"))) int softClipAvx2 (double* v, int n) noexcept
    {
        using namespace ExpF;
        const __m256d one = _mm256_set1_pd (1.0);
        int i = 0;

        for (; i + 4 <= n; i += 4)
        {
            const __m256d h = _mm256_loadu_pd (v + i);
            __m256d x = _mm256_cvtps_pd (_mm256_cvtpd_ps (_mm256_or_pd (h, _mm256_set1_pd (-0.0))));
            x = _mm256_max_pd (_mm256_set1_pd (lowest), x);

            __m256d kd = _mm256_fmadd_pd (_mm256_set1_pd (kPerUnit), x, _mm256_set1_pd (shift));
            const __m256i ki = _mm256_castpd_si256 (kd);
            kd = _mm256_sub_pd (kd, _mm256_set1_pd (shift));
            const __m256d r = _mm256_fmsub_pd (_mm256_set1_pd (kPerUnit), x, kd);

            const __m256i index = _mm256_and_si256 (ki, _mm256_set1_epi64x (31));
            const __m256i entries = _mm256_i64gather_epi64 ((const long long*) table.data(), index, 8);
            const __m256d s = _mm256_castsi256_pd (_mm256_add_epi64 (entries, _mm256_slli_epi64 (ki, 47)));

            const __m256d cubic = _mm256_fmadd_pd (_mm256_set1_pd (c0), r, _mm256_set1_pd (c1));
            const __m256d r2 = _mm256_mul_pd (r, r);
            __m256d y = _mm256_fmadd_pd (_mm256_set1_pd (c2), r, one);
            y = _mm256_fmadd_pd (cubic, r2, y);
            const __m256d e = _mm256_cvtps_pd (_mm256_cvtpd_ps (_mm256_mul_pd (y, s)));

            const __m256d positive = _mm256_cmp_pd (h, _mm256_setzero_pd(), _CMP_GT_OQ);
            _mm256_storeu_pd (v + i, _mm256_blendv_pd (_mm256_sub_pd (e, one), _mm256_sub_pd (one, e), positive));
        }

        return i;
    }
   #endif
   #endif

    // The clippers' vector forms over n samples; each returns the first sample left over.
    int softClipPass (double* v, int n) noexcept
    {
       #if TORVO_AVX_DISPATCH && TORVO_SSE2
        if (TorvoSimd::hasAvx2Fma)
            return softClipAvx2 (v, n);
       #endif
       #if TORVO_SSE2
        return softClipSse2 (v, n);
       #else
        (void) v; (void) n;
        return 0;
       #endif
    }

    int shapeSumPass (const double* x, const double* w, double* out, int n) noexcept
    {
       #if TORVO_AVX_DISPATCH
        if (TorvoSimd::hasAvx)
            return shapeSumAvx (x, w, out, n);
       #endif
       #if TORVO_VECTOR_TYPES
        return shapeSumLanes<Doubles2> (x, w, out, n);
       #else
        (void) x; (void) w; (void) out; (void) n;
        return 0;
       #endif
    }

    int shapeOutputPass (const double* w, double* x, double gain, int n) noexcept
    {
       #if TORVO_AVX_DISPATCH
        if (TorvoSimd::hasAvx)
            return shapeOutputAvx (w, x, gain, n);
       #endif
       #if TORVO_VECTOR_TYPES
        return shapeOutputLanes<Doubles2> (w, x, gain, n);
       #else
        (void) w; (void) x; (void) gain; (void) n;
        return 0;
       #endif
    }

    constexpr double shelfCornerHz = 1600.0;
    constexpr double shelfGainDb = 15.0;
    constexpr double shelfSlope = 0.707;
    constexpr double finalGain = 11.091748152623481;   // about +20.9 dB
}

ts9::ts9()
{
    update();
}

ts9::~ts9() = default;

void ts9::update()
{
    // The filter records add their own 1e-23 to every input, so process() passes the plain values.
    const double fs = (double) getOversampledRate();
    const double fixedFs = fixedFilterRate * (double) factor;

    inputHighPass.setHighPass (720.0, fixedFs);
    driveLowPass.setLowPass (lowPassFrequency, fs);
    outputLowPass.setLowPass ((double) 723.4f, fixedFs);
    highShelf.setup (fixedFilterRate, (double) factor * shelfCornerHz, shelfGainDb, shelfSlope);
    toneHighPass.setHighPass (3170.0, fixedFs);
}

double ts9::fixedFilterRateFor (int sampleRate) noexcept
{
    return (double) sampleRate * 44100.0 / 48000.0;
}

void ts9::updateDriveLowPass() noexcept
{
    driveLowPass.setLowPass (lowPassFrequency, (double) getOversampledRate());
}

void ts9::process (double* samples, int frames)
{
    const int count = frames * std::max (1, (int) numChannels);
    const double driveFactor = 1.0 - 0.7 * driveAmount;
    const double gain = preGain, toneShare = tone, outputLevel = level;

    // Filter states in locals while the block runs, so that they stay in registers.
    auto input = inputHighPass.beginRun();
    auto drive = driveLowPass.beginRun();
    auto output = outputLowPass.beginRun();
    auto toneCut = toneHighPass.beginRun();
    auto shelf = highShelf.beginRun (0);

    // The same operations per sample, run as passes over pieces of the block, the passes of three
    // pieces at once: while the input high-pass takes piece s, the drive low-pass takes piece
    // s - 1 and the output filters piece s - 2, so that the three recursions, each with its own
    // short dependency chain, overlap in one loop; the pointwise steps between them (the
    // clippers) run over each piece as vector passes.
    constexpr int piece = 16;
    double v[2][piece], u[2][piece], w[piece], wOut[piece];
    const int pieces = (count + piece - 1) / piece;

    auto high = [&] (const double* x, double* out, int i)
    {
        out[i] = input.processHighPass (gain * x[i] * 0.8);
    };

    auto low = [&] (const double* in, int i)
    {
        w[i] = drive.processLowPass (in[i]);
    };

    auto tones = [&] (const double* in, int i)
    {
        const double lowPassed = output.processLowPass (in[i]);
        const double cut = toneCut.processHighPass (0.822172 * lowPassed);
        const double shelved = shelf.process (lowPassed);
        wOut[i] = (toneShare * shelved + (1.0 - toneShare) * (lowPassed - cut)) * outputLevel * driveFactor;
    };

    for (int s = 0; s < pieces + 2; ++s)
    {
        const bool a = s < pieces, b = s >= 1 && s <= pieces, c = s >= 2;
        const auto length = [&] (int k) { return std::min (piece, count - k * piece); };
        const int na = a ? length (s) : 0, nb = b ? length (s - 1) : 0, nc = c ? length (s - 2) : 0;
        double* const xa = samples + s * piece;
        double* const xb = xa - piece;
        double* const xc = xa - 2 * piece;
        double* const va = v[s & 1];
        const double* const vb = v[(s - 1) & 1];
        double* const ub = u[(s - 1) & 1];
        const double* const uc = u[s & 1];   // piece s - 2's

        // Every piece but the last is whole, so the stages that run share their first samples.
        int i = 0;

        if (a && b && c)
            for (const int common = std::min ({ na, nb, nc }); i < common; ++i)
            {
                high (xa, va, i);
                low (vb, i);
                tones (uc, i);
            }
        else if (a && b)
            for (const int common = std::min (na, nb); i < common; ++i)
            {
                high (xa, va, i);
                low (vb, i);
            }
        else if (b && c)
            for (const int common = std::min (nb, nc); i < common; ++i)
            {
                low (vb, i);
                tones (uc, i);
            }

        for (int j = i; j < na; ++j)
            high (xa, va, j);

        for (int j = b ? i : 0; j < nb; ++j)
            low (vb, j);

        for (int j = (b && c) || (a && c) ? i : 0; j < nc; ++j)
            tones (uc, j);

        if (a)
        {
            int k = vectorPasses ? softClipPass (va, na) : 0;

            for (; k < na; ++k)
                va[k] = softClip (va[k]);
        }

        if (b)
        {
            int k = vectorPasses ? shapeSumPass (xb, w, ub, nb) : 0;

            for (; k < nb; ++k)
                ub[k] = 0.33 * shape (3.0 * (xb[k] + w[k]));
        }

        if (c)
        {
            int k = vectorPasses ? shapeOutputPass (wOut, xc, finalGain, nc) : 0;

            for (; k < nc; ++k)
                xc[k] = 0.33 * shape (wOut[k] * finalGain * 3.0);
        }
    }

    inputHighPass.endRun (input);
    driveLowPass.endRun (drive);
    outputLowPass.endRun (output);
    toneHighPass.endRun (toneCut);
    highShelf.endRun (0, shelf);
}
