#pragma once

#include "../dsp/SimdSwitches.h"
#include "../TubeTables.h"

#if TORVO_SSE2
 #include <emmintrin.h>
#endif

#include <algorithm>
#include <climits>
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

    // Integers, one per lane, to limit truncated lanes with.
    struct Indices
    {
        int i[2];
    };

    static Indices indices (const int* lanes) noexcept                { return { { lanes[0], lanes[1] } }; }

    // Each lane truncated toward zero as SSE2 does it (a lane beyond the int range, or NaN, gives
    // INT_MIN), the integer limited to lo .. hi, and the point there on the lane's curve in value
    // and slope; returns the values of the unlimited integers.
    static DoublePair lookUp (DoublePair x, Indices lo, Indices hi, const TubeCurvePoint* const* curves,
                              DoublePair& value, DoublePair& slope) noexcept
    {
        int at[2];
        const auto whole = truncate (x, lo, hi, at);
        loadPoints (curves[0] + at[0], curves[1] + at[1], value, slope);
        return whole;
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

    static DoublePair truncate (DoublePair x, Indices lo, Indices hi, int* lanes) noexcept
    {
        const __m128i i = _mm_cvttpd_epi32 (x.v);
        lanes[0] = limit (_mm_cvtsi128_si32 (i), lo.i[0], hi.i[0]);
        lanes[1] = limit (_mm_cvtsi128_si32 (_mm_shuffle_epi32 (i, _MM_SHUFFLE (1, 1, 1, 1))), lo.i[1], hi.i[1]);
        return { _mm_cvtepi32_pd (i) };
    }

    // value = (p0->value, p1->value), slope = (p0->slope, p1->slope).
    static void loadPoints (const TubeCurvePoint* p0, const TubeCurvePoint* p1, DoublePair& value, DoublePair& slope) noexcept
    {
        const __m128d a = _mm_loadu_pd (&p0->value);
        const __m128d b = _mm_loadu_pd (&p1->value);
        value = { _mm_unpacklo_pd (a, b) };
        slope = { _mm_unpackhi_pd (a, b) };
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

    static DoublePair truncate (DoublePair x, Indices lo, Indices hi, int* lanes) noexcept
    {
        const int i0 = truncateAsSse2 (x.v[0]), i1 = truncateAsSse2 (x.v[1]);
        lanes[0] = limit (i0, lo.i[0], hi.i[0]);
        lanes[1] = limit (i1, lo.i[1], hi.i[1]);
        return { { (double) i0, (double) i1 } };
    }

    static void loadPoints (const TubeCurvePoint* p0, const TubeCurvePoint* p1, DoublePair& value, DoublePair& slope) noexcept
    {
        value = { { p0->value, p1->value } };
        slope = { { p0->slope, p1->slope } };
    }

private:
    // What the SSE2 conversion gives: INT_MIN beyond the int range and for NaN.
    static int truncateAsSse2 (double x) noexcept
    {
        return x > -2147483649.0 && x < 2147483648.0 ? (int) x : INT_MIN;
    }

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

private:
    static int limit (int i, int lo, int hi) noexcept { return std::min (std::max (i, lo), hi); }
};
