#pragma once

#include "../dsp/SimdSwitches.h"

#if TORVO_SSE2
 #include <emmintrin.h>
#endif

#include <cstdint>
#include <cstring>

// Two doubles side by side (one SSE2 register where there is one). Every lane rounds exactly as
// the same scalar operation would, so two recursions can share one instruction stream.
struct DoublePair
{
    static constexpr int width = 2;

    // The forms every lane count has (DoubleQuad): lanes from and to memory, masks from flags,
    // one lane, and the curve lookups by index.
    static DoublePair load (const double* lanes) noexcept             { return of (lanes[0], lanes[1]); }
    void store (double* lanes) const noexcept                         { lanes[0] = lane0(); lanes[1] = lane1(); }
    static DoublePair mask (const bool* on) noexcept                  { return mask (on[0], on[1]); }
    double lane (int k) const noexcept                                { return k == 0 ? lane0() : lane1(); }

    static DoublePair truncate (DoublePair x, int* lanes) noexcept    { return truncate (x, lanes[0], lanes[1]); }

    static void loadFloatPairs (const float* const* curves, const int* at, DoublePair& first, DoublePair& second) noexcept
    {
        loadFloatPairs (curves[0] + at[0], curves[1] + at[1], first, second);
    }

   #if TORVO_SSE2
    __m128d v;

    static DoublePair of (double lane0, double lane1) noexcept  { return { _mm_set_pd (lane1, lane0) }; }
    static DoublePair both (double x) noexcept                  { return { _mm_set1_pd (x) }; }
    // All bits set in a lane that is on, clear in one that is off.
    static DoublePair mask (bool lane0, bool lane1) noexcept
    {
        return { _mm_castsi128_pd (_mm_set_epi64x (lane1 ? -1 : 0, lane0 ? -1 : 0)) };
    }

    double lane0() const noexcept { return _mm_cvtsd_f64 (v); }
    double lane1() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    friend DoublePair operator+ (DoublePair a, DoublePair b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend DoublePair operator- (DoublePair a, DoublePair b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend DoublePair operator* (DoublePair a, DoublePair b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }

    // a in the lanes of mask that are on, b in the others.
    static DoublePair select (DoublePair mask, DoublePair a, DoublePair b) noexcept
    {
        return { _mm_or_pd (_mm_and_pd (mask.v, a.v), _mm_andnot_pd (mask.v, b.v)) };
    }

    // x limited to lo .. hi; a NaN lane gives hi.
    static DoublePair clamp (DoublePair x, DoublePair lo, DoublePair hi) noexcept
    {
        return { _mm_min_pd (_mm_max_pd (lo.v, x.v), hi.v) };
    }

    // Each lane truncated toward zero (it must fit an int): the integers, and their values.
    static DoublePair truncate (DoublePair x, int& lane0, int& lane1) noexcept
    {
        const __m128i i = _mm_cvttpd_epi32 (x.v);
        lane0 = _mm_cvtsi128_si32 (i);
        lane1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (i, _MM_SHUFFLE (1, 1, 1, 1)));
        return { _mm_cvtepi32_pd (i) };
    }

    // p0[0], p0[1] and p1[0], p1[1] in double: first = (p0[0], p1[0]), second = (p0[1], p1[1]).
    static void loadFloatPairs (const float* p0, const float* p1, DoublePair& first, DoublePair& second) noexcept
    {
        const __m128d a = _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p0))));
        const __m128d b = _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p1))));
        first = { _mm_unpacklo_pd (a, b) };
        second = { _mm_unpackhi_pd (a, b) };
    }
   #else
    double v[2];

    static DoublePair of (double lane0, double lane1) noexcept  { return { { lane0, lane1 } }; }
    static DoublePair both (double x) noexcept                  { return { { x, x } }; }
    static DoublePair mask (bool lane0, bool lane1) noexcept    { return { { bits (lane0), bits (lane1) } }; }

    double lane0() const noexcept { return v[0]; }
    double lane1() const noexcept { return v[1]; }

    friend DoublePair operator+ (DoublePair a, DoublePair b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1] } }; }
    friend DoublePair operator- (DoublePair a, DoublePair b) noexcept { return { { a.v[0] - b.v[0], a.v[1] - b.v[1] } }; }
    friend DoublePair operator* (DoublePair a, DoublePair b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1] } }; }

    static DoublePair select (DoublePair mask, DoublePair a, DoublePair b) noexcept
    {
        return { { isOn (mask.v[0]) ? a.v[0] : b.v[0], isOn (mask.v[1]) ? a.v[1] : b.v[1] } };
    }

    static DoublePair clamp (DoublePair x, DoublePair lo, DoublePair hi) noexcept
    {
        DoublePair r;

        for (int k = 0; k < 2; ++k)
        {
            const double m = lo.v[k] > x.v[k] ? lo.v[k] : x.v[k];
            r.v[k] = m < hi.v[k] ? m : hi.v[k];
        }

        return r;
    }

    static DoublePair truncate (DoublePair x, int& lane0, int& lane1) noexcept
    {
        lane0 = (int) x.v[0];
        lane1 = (int) x.v[1];
        return { { (double) lane0, (double) lane1 } };
    }

    static void loadFloatPairs (const float* p0, const float* p1, DoublePair& first, DoublePair& second) noexcept
    {
        first = { { (double) p0[0], (double) p1[0] } };
        second = { { (double) p0[1], (double) p1[1] } };
    }

private:
    static double bits (bool on) noexcept
    {
        const std::uint64_t b = on ? ~std::uint64_t {} : 0;
        double d;
        std::memcpy (&d, &b, sizeof d);
        return d;
    }

    static bool isOn (double d) noexcept
    {
        std::uint64_t b;
        std::memcpy (&b, &d, sizeof b);
        return b != 0;
    }
   #endif
};
