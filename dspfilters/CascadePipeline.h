#pragma once

#include "ChebyIILowPass.h"
#include "../engine/dsp/SimdSwitches.h"

#if TORVO_SSE2
 #include <emmintrin.h>
#endif

#include <algorithm>

#if defined (__GNUC__)
 #define TORVO_CASCADE_INLINE __attribute__ ((always_inline)) inline
#else
 #define TORVO_CASCADE_INLINE inline
#endif

namespace Dsp
{

// A cascade of up to four second-order sections run in single precision, transposed direct
// form II, with the sections in the four lanes of one vector: in each step section k filters
// the sample that section k - 1 filtered one step before, so all sections advance at once. The
// pipeline fills and drains within every call, so the output has no latency; unused lanes pass
// their input through.
class CascadePipeline
{
public:
    static constexpr int lanes = 4;

private:
    // One value per section.
   #if TORVO_SSE2
    using Vec = __m128;
    static Vec load (const float* p) noexcept              { return _mm_loadu_ps (p); }
    static void store (float* p, Vec v) noexcept           { _mm_storeu_ps (p, v); }
    static Vec add (Vec a, Vec b) noexcept                 { return _mm_add_ps (a, b); }
    static Vec sub (Vec a, Vec b) noexcept                 { return _mm_sub_ps (a, b); }
    static Vec mul (Vec a, Vec b) noexcept                 { return _mm_mul_ps (a, b); }
    // Lane k takes lane k - 1 of v, lane 0 takes x.
    static Vec shiftIn (Vec v, float x) noexcept
    {
        return _mm_move_ss (_mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (v), 4)), _mm_set_ss (x));
    }
    static float lastLane (Vec v) noexcept                 { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 3, 3))); }
    // Lanes k with 0 <= t - k < count.
    static Vec activeLanes (int t, int count) noexcept
    {
        const Vec position = _mm_sub_ps (_mm_set1_ps ((float) t), _mm_set_ps (3.0f, 2.0f, 1.0f, 0.0f));
        return _mm_and_ps (_mm_cmpge_ps (position, _mm_setzero_ps()), _mm_cmplt_ps (position, _mm_set1_ps ((float) count)));
    }
    static Vec select (Vec mask, Vec a, Vec b) noexcept    { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }
   #else
    struct Vec { float v[lanes]; };
    template <typename Op>
    static Vec each (Vec a, Vec b, Op op) noexcept         { Vec r; for (int i = 0; i < lanes; ++i) r.v[i] = op (a.v[i], b.v[i]); return r; }
    static Vec load (const float* p) noexcept              { Vec r; std::copy (p, p + lanes, r.v); return r; }
    static void store (float* p, Vec v) noexcept           { std::copy (v.v, v.v + lanes, p); }
    static Vec add (Vec a, Vec b) noexcept                 { return each (a, b, [] (float x, float y) { return x + y; }); }
    static Vec sub (Vec a, Vec b) noexcept                 { return each (a, b, [] (float x, float y) { return x - y; }); }
    static Vec mul (Vec a, Vec b) noexcept                 { return each (a, b, [] (float x, float y) { return x * y; }); }
    static Vec shiftIn (Vec v, float x) noexcept           { return { { x, v.v[0], v.v[1], v.v[2] } }; }
    static float lastLane (Vec v) noexcept                 { return v.v[lanes - 1]; }
    static Vec activeLanes (int t, int count) noexcept
    {
        Vec r;
        for (int i = 0; i < lanes; ++i) r.v[i] = (t - i >= 0 && t - i < count) ? 1.0f : 0.0f;
        return r;
    }
    static Vec select (Vec mask, Vec a, Vec b) noexcept    { Vec r; for (int i = 0; i < lanes; ++i) r.v[i] = mask.v[i] != 0.0f ? a.v[i] : b.v[i]; return r; }
   #endif

public:
    CascadePipeline() noexcept { setPassThrough(); reset(); }

    // Takes the designed sections of a Chebyshev low-pass (its state is not used); the state stays.
    template <int MaxOrder, int Channels>
    void setSections (const ChebyIILowPass<MaxOrder, Channels>& design) noexcept
    {
        static_assert (ChebyIILowPass<MaxOrder, Channels>::maxSections <= lanes, "one lane per section");
        setPassThrough();

        for (int i = 0; i < design.getNumSections(); ++i)
        {
            const auto& s = design.getSection (i);
            b0[i] = (float) s.getB0();
            b1[i] = (float) s.getB1();
            b2[i] = (float) s.getB2();
            a1[i] = (float) s.getA1();
            a2[i] = (float) s.getA2();
        }
    }

    void reset() noexcept
    {
        std::fill (std::begin (s1), std::end (s1), 0.0f);
        std::fill (std::begin (s2), std::end (s2), 0.0f);
    }

    // Step t feeds sample t to section 0; the last section puts out sample t - latency.
    static constexpr int latency = lanes - 1;

    // The coefficients and states held as values while a loop runs the pipeline step by step:
    // beginRun, advance for t = 0 .. count + latency - 1, endRun. Samples from count on are 0.
    struct Run
    {
        // Step t of count samples. Masked: lanes whose sample (t - lane) lies outside
        // 0 .. count - 1 keep their states; needed only in the first and the last latency steps.
        template <bool Masked>
        TORVO_CASCADE_INLINE void advance (float x, int t, int count) noexcept
        {
            const Vec in = shiftIn (y, x);
            const Vec out = add (mul (c0, in), z1);
            const Vec n1 = add (sub (mul (c1, in), mul (d1, out)), z2);
            const Vec n2 = sub (mul (c2, in), mul (d2, out));

            if constexpr (Masked)
            {
                const Vec active = activeLanes (t, count);
                z1 = select (active, n1, z1);
                z2 = select (active, n2, z2);
            }
            else
            {
                z1 = n1;
                z2 = n2;
            }

            y = out;
        }

        // The last section's output of the latest step: sample t - latency.
        TORVO_CASCADE_INLINE float output() const noexcept { return lastLane (y); }

        Vec c0, c1, c2, d1, d2, z1, z2, y;
    };

    TORVO_CASCADE_INLINE Run beginRun() const noexcept
    {
        Run r;
        r.c0 = load (b0);
        r.c1 = load (b1);
        r.c2 = load (b2);
        r.d1 = load (a1);
        r.d2 = load (a2);
        r.z1 = load (s1);
        r.z2 = load (s2);
        r.y = sub (r.z1, r.z1);
        return r;
    }

    // Keeps the states of a run that went through all its steps.
    TORVO_CASCADE_INLINE void endRun (const Run& r) noexcept
    {
        store (s1, r.z1);
        store (s2, r.z2);
    }

    // Each of the n inputs held for `repeat` samples (zero-order hold); repeat x n outputs.
    void processHeld (const double* in, int n, int repeat, double* out) noexcept
    {
        const int r = std::max (1, repeat);
        int held = 0;

        run (n * r, [in, r, &held] () mutable
             {
                 const float x = (float) *in;

                 if (++held == r)
                 {
                     held = 0;
                     ++in;
                 }

                 return x;
             },
             [out] (float y) mutable { *out++ = (double) y; });
    }

    // n inputs; every step-th output (the first of each group) goes to out.
    void processDecimating (const double* in, int n, int step, double* out) noexcept
    {
        const int d = std::max (1, step);
        int skipped = 0;

        run (n, [in] () mutable { return (float) *in++; },
             [out, d, &skipped] (float y) mutable
             {
                 if (skipped == 0)
                     *out++ = (double) y;

                 if (++skipped == d)
                     skipped = 0;
             });
    }

private:
    void setPassThrough() noexcept
    {
        std::fill (std::begin (b0), std::end (b0), 1.0f);
        std::fill (std::begin (b1), std::end (b1), 0.0f);
        std::fill (std::begin (b2), std::end (b2), 0.0f);
        std::fill (std::begin (a1), std::end (a1), 0.0f);
        std::fill (std::begin (a2), std::end (a2), 0.0f);
    }

    // count samples: each input() gives the next sample, each emit (y) takes the next output.
    template <typename Input, typename Emit>
    void run (int count, Input&& input, Emit&& emit) noexcept
    {
        if (count <= 0)
            return;

        auto r = beginRun();
        const int steps = count + latency;
        const int fill = std::min (latency, count);
        int t = 0;

        for (; t < fill; ++t)
            r.template advance<true> (input(), t, count);

        for (; t < count; ++t)
        {
            r.template advance<false> (input(), t, count);
            emit (r.output());
        }

        for (; t < steps; ++t)
        {
            r.template advance<true> (0.0f, t, count);

            if (t >= latency)
                emit (r.output());
        }

        endRun (r);
    }

    float b0[lanes], b1[lanes], b2[lanes], a1[lanes], a2[lanes];
    float s1[lanes], s2[lanes];
};

} // namespace Dsp
