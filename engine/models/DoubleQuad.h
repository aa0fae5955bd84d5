#pragma once

#include "../dsp/SimdSwitches.h"
#include "../TubeTables.h"

#if TORVO_AVX_DISPATCH

#include <cstring>

// Four doubles side by side, in the compiler's vector type: one AVX register inside a function
// compiled for AVX or AVX-512, two SSE2 registers elsewhere. Every lane rounds exactly as the
// same scalar operation would (no fused multiply-add: the AVX target has none, and code compiled
// for AVX-512 must keep contraction off), so four recursions can share one instruction stream.
// The same operations as DoublePair, for four lanes.
struct DoubleQuad
{
    static constexpr int width = 4;

    typedef double Values __attribute__ ((vector_size (32)));
    typedef long long Bits __attribute__ ((vector_size (32)));
    typedef int Ints __attribute__ ((vector_size (16)));

    Values v;

    __attribute__ ((always_inline)) static DoubleQuad of (double l0, double l1, double l2, double l3) noexcept
    {
        return { Values { l0, l1, l2, l3 } };
    }

    __attribute__ ((always_inline)) static DoubleQuad load (const double* lanes) noexcept
    {
        DoubleQuad q;
        std::memcpy (&q.v, lanes, sizeof q.v);
        return q;
    }

    __attribute__ ((always_inline)) void store (double* lanes) const noexcept { std::memcpy (lanes, &v, sizeof v); }

    __attribute__ ((always_inline)) static DoubleQuad both (double x) noexcept { return { Values { x, x, x, x } }; }

    // All bits set in a lane that is on, clear in one that is off.
    __attribute__ ((always_inline)) static DoubleQuad mask (bool l0, bool l1, bool l2, bool l3) noexcept
    {
        return { (Values) Bits { l0 ? -1LL : 0, l1 ? -1LL : 0, l2 ? -1LL : 0, l3 ? -1LL : 0 } };
    }

    __attribute__ ((always_inline)) static DoubleQuad mask (const bool* on) noexcept { return mask (on[0], on[1], on[2], on[3]); }

    __attribute__ ((always_inline)) double lane (int k) const noexcept { return v[k]; }

    __attribute__ ((always_inline)) friend DoubleQuad operator+ (DoubleQuad a, DoubleQuad b) noexcept { return { a.v + b.v }; }
    __attribute__ ((always_inline)) friend DoubleQuad operator- (DoubleQuad a, DoubleQuad b) noexcept { return { a.v - b.v }; }
    __attribute__ ((always_inline)) friend DoubleQuad operator* (DoubleQuad a, DoubleQuad b) noexcept { return { a.v * b.v }; }

    // a in the lanes of mask that are on, b in the others.
    __attribute__ ((always_inline)) static DoubleQuad select (DoubleQuad mask, DoubleQuad a, DoubleQuad b) noexcept
    {
        const auto m = (Bits) mask.v;
        return { (Values) (((Bits) a.v & m) | ((Bits) b.v & ~m)) };
    }

    // x limited to lo .. hi; a NaN lane gives hi.
    __attribute__ ((always_inline)) static DoubleQuad clamp (DoubleQuad x, DoubleQuad lo, DoubleQuad hi) noexcept
    {
        const Values m = lo.v > x.v ? lo.v : x.v;
        return { m < hi.v ? m : hi.v };
    }

    // Integers, one per lane, to limit truncated lanes with.
    struct Indices
    {
        Ints i;
    };

    __attribute__ ((always_inline)) static Indices indices (const int* lanes) noexcept
    {
        Indices q;
        std::memcpy (&q.i, lanes, sizeof q.i);
        return q;
    }

    // Each lane truncated toward zero as the processor does it (a lane beyond the int range, or
    // NaN, gives INT_MIN), the integer limited to lo .. hi, and the point there on the lane's
    // curve in value and slope; returns the values of the unlimited integers.
    __attribute__ ((always_inline)) static DoubleQuad lookUp (DoubleQuad x, Indices lo, Indices hi, const TubeCurvePoint* const* curves,
                                                              DoubleQuad& value, DoubleQuad& slope) noexcept
    {
        typedef long long Words __attribute__ ((vector_size (16)));
        typedef double Pairs __attribute__ ((vector_size (16)));

        const Ints i = __builtin_convertvector (x.v, Ints);
        const Ints above = i > lo.i ? i : lo.i;
        const Ints limited = above < hi.i ? above : hi.i;

        // The points' byte offsets, two lanes to a 64-bit word, each taken out with one
        // sign-extending instruction.
        const auto offsets = (Words) (limited * (int) sizeof (TubeCurvePoint));
        const long long low = offsets[0], high = offsets[1];
        const long long at[width] { (int) low, low >> 32, (int) high, high >> 32 };

        // Each lane's point in one 128-bit load; lanes 0 and 2 in one register, 1 and 3 in another.
        Pairs p[width];

        for (int k = 0; k < width; ++k)
            std::memcpy (&p[k], reinterpret_cast<const char*> (curves[k]) + at[k], sizeof (Pairs));

        const Values evenLanes = __builtin_shufflevector (p[0], p[2], 0, 1, 2, 3);
        const Values oddLanes = __builtin_shufflevector (p[1], p[3], 0, 1, 2, 3);
        value = { __builtin_shufflevector (evenLanes, oddLanes, 0, 4, 2, 6) };
        slope = { __builtin_shufflevector (evenLanes, oddLanes, 1, 5, 3, 7) };
        return { __builtin_convertvector (i, Values) };
    }
};

#endif
