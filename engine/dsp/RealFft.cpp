#include "RealFft.h"
#include "SimdSwitches.h"
#include "VectorLanes.h"

#include <cmath>

#if TORVO_SSE2
 #include <emmintrin.h>
#endif

#if TORVO_AVX_DISPATCH
 #include <immintrin.h>
#endif

namespace
{
#if TORVO_SSE2
    // Four groups of four consecutive values, transposed: v[i] holds element i of each group.
    struct Quad
    {
        __m128 v[4];

        static Quad load (const float* data) noexcept
        {
            Quad q { { _mm_loadu_ps (data), _mm_loadu_ps (data + 4), _mm_loadu_ps (data + 8), _mm_loadu_ps (data + 12) } };
            _MM_TRANSPOSE4_PS (q.v[0], q.v[1], q.v[2], q.v[3]);
            return q;
        }

        void store (float* data) noexcept
        {
            _MM_TRANSPOSE4_PS (v[0], v[1], v[2], v[3]);

            for (int i = 0; i < 4; ++i)
                _mm_storeu_ps (data + 4 * i, v[i]);
        }
    };
#endif

#if TORVO_VECTOR_TYPES
    using namespace VectorLanes;

    // The butterflies of the four stage kinds at j, Lanes wide: the plain loops below, lane by lane,
    // in the same order of operations.
    struct Stage
    {
        float* re;
        float* im;
        const float* w1r;
        const float* w1i;
        const float* w2r = nullptr;
        const float* w2i = nullptr;
        const float* w3r = nullptr;
        const float* w3i = nullptr;
    };

    // The two inputs of a radix-2 butterfly at j and j + span, and the twiddle at j.
    template <typename Lanes>
    struct Radix2
    {
        Lanes xr, xi, yr, yi, wr, wi;
        float* re;
        float* im;
        int span;

        __attribute__ ((always_inline)) Radix2 (const Stage& s, int group, int spanToUse, int j) noexcept
            : re (s.re + group + j), im (s.im + group + j), span (spanToUse)
        {
            loadLanes (xr, re); loadLanes (xi, im);
            loadLanes (yr, re + span); loadLanes (yi, im + span);
            loadLanes (wr, s.w1r + j); loadLanes (wi, s.w1i + j);
        }

        __attribute__ ((always_inline)) void store (const Lanes& ar, const Lanes& ai, const Lanes& br, const Lanes& bi) noexcept
        {
            storeLanes (re, ar); storeLanes (im, ai);
            storeLanes (re + span, br); storeLanes (im + span, bi);
        }
    };

    // Radix-2 decimation in frequency.
    template <typename Lanes>
    __attribute__ ((always_inline)) inline void forwardButterfly (const Stage& s, int group, int span, int j) noexcept
    {
        Radix2<Lanes> a (s, group, span, j);
        const auto dr = a.xr - a.yr, di = a.xi - a.yi;
        a.store (a.xr + a.yr, a.xi + a.yi, dr * a.wr - di * a.wi, dr * a.wi + di * a.wr);
    }

    // The same where y is zero (the first stage of a transform whose upper half is zero): x stays.
    template <typename Lanes>
    __attribute__ ((always_inline)) inline void forwardButterflyPadded (const Stage& s, int group, int span, int j) noexcept
    {
        Lanes dr, di, wr, wi;
        loadLanes (dr, s.re + group + j); loadLanes (di, s.im + group + j);
        loadLanes (wr, s.w1r + j); loadLanes (wi, s.w1i + j);
        storeLanes (s.re + group + j + span, dr * wr - di * wi);
        storeLanes (s.im + group + j + span, dr * wi + di * wr);
    }

    // Radix-2 decimation in time, conjugate twiddles.
    template <typename Lanes>
    __attribute__ ((always_inline)) inline void inverseButterfly (const Stage& s, int group, int span, int j) noexcept
    {
        Radix2<Lanes> a (s, group, span, j);
        const auto vr = a.yr * a.wr + a.yi * a.wi;
        const auto vi = a.yi * a.wr - a.yr * a.wi;
        a.store (a.xr + vr, a.xi + vi, a.xr - vr, a.xi - vi);
    }

    // The four inputs of a radix-4 butterfly at j, j + span / 2, j + span, j + 3 span / 2 (k = 0..3),
    // and the twiddles v1 (W), v2 (W^2) and v3 (W^3) at j.
    template <typename Lanes>
    struct Radix4
    {
        Lanes r[4], i[4], v1r, v1i, v2r, v2i, v3r, v3i;
        float* re;
        float* im;
        int quarter;

        __attribute__ ((always_inline)) Radix4 (const Stage& s, int group, int span, int j) noexcept
            : re (s.re + group + j), im (s.im + group + j), quarter (span / 2)
        {
            loadLanes (r[0], re);                 loadLanes (i[0], im);
            loadLanes (r[1], re + quarter);       loadLanes (i[1], im + quarter);
            loadLanes (r[2], re + 2 * quarter);   loadLanes (i[2], im + 2 * quarter);
            loadLanes (r[3], re + 3 * quarter);   loadLanes (i[3], im + 3 * quarter);

            loadLanes (v1r, s.w1r + j); loadLanes (v1i, s.w1i + j);
            loadLanes (v2r, s.w2r + j); loadLanes (v2i, s.w2i + j);
            loadLanes (v3r, s.w3r + j); loadLanes (v3i, s.w3i + j);
        }

        __attribute__ ((always_inline)) void store (int k, const Lanes& real, const Lanes& imag) noexcept
        {
            storeLanes (re + k * quarter, real);
            storeLanes (im + k * quarter, imag);
        }
    };

    // Two decimation-in-frequency stages at once.
    template <typename Lanes>
    __attribute__ ((always_inline)) inline void forwardButterflyPair (const Stage& s, int group, int span, int j) noexcept
    {
        Radix4<Lanes> a (s, group, span, j);
        const auto s02r = a.r[0] + a.r[2], s02i = a.i[0] + a.i[2], d02r = a.r[0] - a.r[2], d02i = a.i[0] - a.i[2];
        const auto s13r = a.r[1] + a.r[3], s13i = a.i[1] + a.i[3], d13r = a.r[1] - a.r[3], d13i = a.i[1] - a.i[3];
        const auto br = s02r - s13r, bi = s02i - s13i;
        const auto er = d02r + d13i, ei = d02i - d13r;   // d02 - i d13
        const auto fr = d02r - d13i, fi = d02i + d13r;   // d02 + i d13

        a.store (0, s02r + s13r, s02i + s13i);
        a.store (1, br * a.v2r - bi * a.v2i, br * a.v2i + bi * a.v2r);
        a.store (2, er * a.v1r - ei * a.v1i, er * a.v1i + ei * a.v1r);
        a.store (3, fr * a.v3r - fi * a.v3i, fr * a.v3i + fi * a.v3r);
    }

    // The same where a2 and a3 are zero (the first stages of a transform whose upper half is zero).
    template <typename Lanes>
    __attribute__ ((always_inline)) inline void forwardButterflyPairPadded (const Stage& s, int group, int span, int j) noexcept
    {
        const auto quarter = span / 2;
        auto* re = s.re + group + j;
        auto* im = s.im + group + j;
        Lanes a0r, a0i, a1r, a1i, v1r, v1i, v2r, v2i, v3r, v3i;
        loadLanes (a0r, re);           loadLanes (a0i, im);
        loadLanes (a1r, re + quarter); loadLanes (a1i, im + quarter);
        loadLanes (v1r, s.w1r + j); loadLanes (v1i, s.w1i + j);
        loadLanes (v2r, s.w2r + j); loadLanes (v2i, s.w2i + j);
        loadLanes (v3r, s.w3r + j); loadLanes (v3i, s.w3i + j);

        const auto br = a0r - a1r, bi = a0i - a1i;
        const auto er = a0r + a1i, ei = a0i - a1r;
        const auto fr = a0r - a1i, fi = a0i + a1r;

        storeLanes (re, a0r + a1r);                                storeLanes (im, a0i + a1i);
        storeLanes (re + quarter, br * v2r - bi * v2i);            storeLanes (im + quarter, br * v2i + bi * v2r);
        storeLanes (re + span, er * v1r - ei * v1i);               storeLanes (im + span, er * v1i + ei * v1r);
        storeLanes (re + span + quarter, fr * v3r - fi * v3i);     storeLanes (im + span + quarter, fr * v3i + fi * v3r);
    }

    // The inverse of forwardButterflyPair.
    template <typename Lanes>
    __attribute__ ((always_inline)) inline void inverseButterflyPair (const Stage& s, int group, int span, int j) noexcept
    {
        Radix4<Lanes> a (s, group, span, j);

        // a x conj (w)
        const auto p1r = a.r[1] * a.v2r + a.i[1] * a.v2i, p1i = a.i[1] * a.v2r - a.r[1] * a.v2i;
        const auto p2r = a.r[2] * a.v1r + a.i[2] * a.v1i, p2i = a.i[2] * a.v1r - a.r[2] * a.v1i;
        const auto p3r = a.r[3] * a.v3r + a.i[3] * a.v3i, p3i = a.i[3] * a.v3r - a.r[3] * a.v3i;
        const auto sr = a.r[0] + p1r, si = a.i[0] + p1i, dr = a.r[0] - p1r, di = a.i[0] - p1i;
        const auto qr = p2r + p3r, qi = p2i + p3i, tr = p2r - p3r, ti = p2i - p3i;

        a.store (0, sr + qr, si + qi);
        a.store (2, sr - qr, si - qi);
        a.store (1, dr - ti, di + tr);     // d + i t
        a.store (3, dr + ti, di - tr);     // d - i t
    }

    enum class StageKind { forward, inverse, forwardPair, inversePair, forwardPadded, forwardPairPadded };

    // Every group of 2 span in [begin, end): eight lanes at a time where Lanes is eight wide, the
    // rest four at a time (a group has a multiple of 4 butterflies). No lambdas here: their calls
    // would not take the AVX target of the caller.
    template <typename Lanes, StageKind kind>
    __attribute__ ((always_inline)) inline void runStageOf (const Stage& stage, int span, int begin, int end) noexcept
    {
        // A copy the stores cannot reach, so that its pointers stay in registers.
        const Stage s = stage;
        constexpr int width = (int) (sizeof (Lanes) / sizeof (float));
        constexpr bool pair = kind == StageKind::forwardPair || kind == StageKind::inversePair || kind == StageKind::forwardPairPadded;
        const auto count = pair ? span / 2 : span;

        for (int group = begin; group < end; group += 2 * span)
        {
            int j = 0;

            for (; j + width <= count; j += width)
            {
                if constexpr (kind == StageKind::forward)          forwardButterfly<Lanes> (s, group, span, j);
                else if constexpr (kind == StageKind::inverse)     inverseButterfly<Lanes> (s, group, span, j);
                else if constexpr (kind == StageKind::forwardPair) forwardButterflyPair<Lanes> (s, group, span, j);
                else if constexpr (kind == StageKind::inversePair) inverseButterflyPair<Lanes> (s, group, span, j);
                else if constexpr (kind == StageKind::forwardPadded) forwardButterflyPadded<Lanes> (s, group, span, j);
                else                                               forwardButterflyPairPadded<Lanes> (s, group, span, j);
            }

            if constexpr (width > 8)
            {
                for (; j + 8 <= count; j += 8)
                {
                    if constexpr (kind == StageKind::forward)          forwardButterfly<Lanes8> (s, group, span, j);
                    else if constexpr (kind == StageKind::inverse)     inverseButterfly<Lanes8> (s, group, span, j);
                    else if constexpr (kind == StageKind::forwardPair) forwardButterflyPair<Lanes8> (s, group, span, j);
                    else if constexpr (kind == StageKind::inversePair) inverseButterflyPair<Lanes8> (s, group, span, j);
                    else if constexpr (kind == StageKind::forwardPadded) forwardButterflyPadded<Lanes8> (s, group, span, j);
                    else                                               forwardButterflyPairPadded<Lanes8> (s, group, span, j);
                }
            }

            for (; j < count; j += 4)
            {
                if constexpr (kind == StageKind::forward)          forwardButterfly<Lanes4> (s, group, span, j);
                else if constexpr (kind == StageKind::inverse)     inverseButterfly<Lanes4> (s, group, span, j);
                else if constexpr (kind == StageKind::forwardPair) forwardButterflyPair<Lanes4> (s, group, span, j);
                else if constexpr (kind == StageKind::inversePair) inverseButterflyPair<Lanes4> (s, group, span, j);
                else if constexpr (kind == StageKind::forwardPadded) forwardButterflyPadded<Lanes4> (s, group, span, j);
                else                                               forwardButterflyPairPadded<Lanes4> (s, group, span, j);
            }
        }
    }

    template <typename Lanes>
    __attribute__ ((always_inline)) inline void runStageIn (StageKind kind, const Stage& s, int span, int begin, int end) noexcept
    {
        switch (kind)
        {
            case StageKind::forward:     runStageOf<Lanes, StageKind::forward> (s, span, begin, end); break;
            case StageKind::inverse:     runStageOf<Lanes, StageKind::inverse> (s, span, begin, end); break;
            case StageKind::forwardPair: runStageOf<Lanes, StageKind::forwardPair> (s, span, begin, end); break;
            case StageKind::inversePair: runStageOf<Lanes, StageKind::inversePair> (s, span, begin, end); break;
            case StageKind::forwardPadded: runStageOf<Lanes, StageKind::forwardPadded> (s, span, begin, end); break;
            case StageKind::forwardPairPadded: runStageOf<Lanes, StageKind::forwardPairPadded> (s, span, begin, end); break;
        }
    }
#endif

#if TORVO_AVX_DISPATCH
    // AVX2 with fused multiply-adds: the products and their sums round once.
    __attribute__ ((target ("avx2,fma"))) void runStageAvx2 (StageKind kind, const Stage& s, int span, int begin, int end) noexcept
    {
        runStageIn<Lanes8> (kind, s, span, begin, end);
    }

    __attribute__ ((target ("avx512f,fma"))) void runStageAvx512 (StageKind kind, const Stage& s, int span, int begin, int end) noexcept
    {
        runStageIn<Lanes16> (kind, s, span, begin, end);
    }
#endif

#if TORVO_VECTOR_TYPES
    constexpr int avx2Points = 256;

    __attribute__ ((always_inline)) inline void runStageVector (StageKind kind, const Stage& s, int span, int begin, int end) noexcept
    {
       #if TORVO_AVX_DISPATCH
        // Short stages gain less than the call costs.
        if (TorvoSimd::hasAvx512 && end - begin >= avx2Points)
        {
            runStageAvx512 (kind, s, span, begin, end);
            return;
        }

        if (TorvoSimd::hasAvx2Fma && end - begin >= avx2Points)
        {
            runStageAvx2 (kind, s, span, begin, end);
            return;
        }
       #endif

        runStageIn<Lanes4> (kind, s, span, begin, end);
    }
#endif

#if TORVO_VECTOR_TYPES
    // The real-input passes' runs of slots, a vector of lanes at a time from slot p for as long as
    // a whole vector fits in [block, 3 block / 2); the slot after the last one done is returned.
    // The same operations as the passes' plain loops, lane for lane, in four lanes (SSE2) or, in
    // the AVX functions below, eight (no fused multiply-adds there: the same bits).
    template <typename Lanes>
    __attribute__ ((always_inline)) inline void reverse (Lanes& v) noexcept
    {
        if constexpr (sizeof (Lanes) == 16 * sizeof (float))
            v = __builtin_shufflevector (v, v, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
        else if constexpr (sizeof (Lanes) == 8 * sizeof (float))
            v = __builtin_shufflevector (v, v, 7, 6, 5, 4, 3, 2, 1, 0);
        else
            v = __builtin_shufflevector (v, v, 3, 2, 1, 0);
    }

    // Slots p .. p + width - 1 (k), their mirrors q + width - 1 down to q (m) and the twiddles at p.
    template <typename Lanes>
    struct MirroredSlots
    {
        Lanes kr, ki, mr, mi, c, s;

        __attribute__ ((always_inline)) static MirroredSlots load (const float* re, const float* im, const float* twRe,
                                                                   const float* twIm, int p, int q) noexcept
        {
            MirroredSlots v;
            loadLanes (v.kr, re + p);
            loadLanes (v.ki, im + p);
            loadLanes (v.mr, re + q);
            loadLanes (v.mi, im + q);
            loadLanes (v.c, twRe + p);
            loadLanes (v.s, twIm + p);
            reverse (v.mr);
            reverse (v.mi);
            return v;
        }
    };

    template <typename Lanes>
    __attribute__ ((always_inline)) inline int realForwardRun (float* re, float* im, const float* twRe, const float* twIm,
                                                               int block, int p) noexcept
    {
        constexpr int width = (int) (sizeof (Lanes) / sizeof (float));
        const auto mirror = 3 * block - 1;

        for (; p + width <= block + block / 2; p += width)
        {
            const auto q = mirror - p - (width - 1);
            const auto [kr, ki, mr, mi, c, s] = MirroredSlots<Lanes>::load (re, im, twRe, twIm, p, q);

            const Lanes er = 0.5f * (kr + mr), ei = 0.5f * (ki - mi);
            const Lanes orr = 0.5f * (ki + mi), oi = 0.5f * (mr - kr);
            const Lanes tr = orr * c - oi * s, ti = orr * s + oi * c;
            Lanes xr = er - tr, xi = ti - ei;
            reverse (xr);
            reverse (xi);

            storeLanes (re + p, Lanes (er + tr));
            storeLanes (im + p, Lanes (ei + ti));
            storeLanes (re + q, xr);
            storeLanes (im + q, xi);
        }

        return p;
    }

    template <typename Lanes>
    __attribute__ ((always_inline)) inline int realInverseRun (const float* re, const float* im, float* zr, float* zi,
                                                               const float* twRe, const float* twIm, int block, int p) noexcept
    {
        constexpr int width = (int) (sizeof (Lanes) / sizeof (float));
        const auto mirror = 3 * block - 1;

        for (; p + width <= block + block / 2; p += width)
        {
            const auto q = mirror - p - (width - 1);
            const auto [kr, ki, mr, mi, c, s] = MirroredSlots<Lanes>::load (re, im, twRe, twIm, p, q);

            const Lanes er = kr + mr, ei = ki - mi;
            const Lanes tr = kr - mr, ti = ki + mi;
            const Lanes orr = tr * c + ti * s, oi = ti * c - tr * s;
            Lanes yr = er + oi, yi = orr - ei;
            reverse (yr);
            reverse (yi);

            storeLanes (zr + p, Lanes (er - oi));
            storeLanes (zi + p, Lanes (ei + orr));
            storeLanes (zr + q, yr);
            storeLanes (zi + q, yi);
        }

        return p;
    }
#endif

#if TORVO_AVX_DISPATCH
    __attribute__ ((target ("avx"))) int realForwardRunAvx (float* re, float* im, const float* twRe, const float* twIm,
                                                            int block, int p) noexcept
    {
        return realForwardRun<Lanes8> (re, im, twRe, twIm, block, p);
    }

    __attribute__ ((target ("avx"))) int realInverseRunAvx (const float* re, const float* im, float* zr, float* zi,
                                                            const float* twRe, const float* twIm, int block, int p) noexcept
    {
        return realInverseRun<Lanes8> (re, im, zr, zi, twRe, twIm, block, p);
    }

    // Sixteen slots at a time (no fused multiply-adds either: the same operations).
    __attribute__ ((target ("avx512f"), optimize ("fp-contract=off"))) int realForwardRunAvx512 (float* re, float* im, const float* twRe, const float* twIm,
                                                                                             int block, int p) noexcept
    {
        return realForwardRun<Lanes16> (re, im, twRe, twIm, block, p);
    }

    __attribute__ ((target ("avx512f"), optimize ("fp-contract=off"))) int realInverseRunAvx512 (const float* re, const float* im, float* zr, float* zi,
                                                                                             const float* twRe, const float* twIm, int block, int p) noexcept
    {
        return realInverseRun<Lanes16> (re, im, zr, zi, twRe, twIm, block, p);
    }
#endif

#if TORVO_AVX_DISPATCH
    // The last four radix-2 decimation-in-frequency stages (spans 8, 4, 2, 1) of each group of
    // 16 points, and the first four decimation-in-time stages of the inverse, in registers: the
    // same butterflies at the same places as the stages one by one, so the points come out in
    // the same order. A butterfly of span S pairs point p with p + S; for the stage of span 2^s,
    // re[s - 1] and im[s - 1] give each of the 16 points its factor: 1 at a butterfly's upper
    // point, the butterfly's twiddle at its lower one (spans 2, 4 and 8; span 1 has none).
    struct GroupTwiddles
    {
        alignas (64) float re[3][16];
        alignas (64) float im[3][16];
    };

    // Sixteen lanes: a group's real parts in one register, its imaginary parts in another. The
    // partners, masks and twiddles of the four stages, made once per call.
    struct GroupStages512
    {
        __mmask16 lower[4];
        __m512 wr[3], wi[3];

        __attribute__ ((target ("avx512f"), always_inline)) explicit GroupStages512 (const GroupTwiddles& w) noexcept
        {
            const __m512i lanes = _mm512_set_epi32 (15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);

            for (int s = 0; s < 4; ++s)
            {
                const __m512i bit = _mm512_set1_epi32 (1 << s);
                lower[s] = _mm512_test_epi32_mask (lanes, bit);

                if (s < 3)
                {
                    wr[s] = _mm512_load_ps (w.re[s]);
                    wi[s] = _mm512_load_ps (w.im[s]);
                }
            }
        }

        // Each point's partner at the span of 1 << s (lane ^ span): within 128-bit lanes for
        // spans 1 and 2, whole 128-bit lanes for 4 and 8.
        __attribute__ ((target ("avx512f"), always_inline)) static __m512 partnerOf (__m512 v, int s) noexcept
        {
            switch (s)
            {
                case 0:  return _mm512_permute_ps (v, 0xb1);
                case 1:  return _mm512_permute_ps (v, 0x4e);
                case 2:  return _mm512_shuffle_f32x4 (v, v, 0xb1);
                default: return _mm512_shuffle_f32x4 (v, v, 0x4e);
            }
        }

        __attribute__ ((target ("avx512f"), always_inline)) void forward (__m512& r, __m512& i) const noexcept
        {
            for (int s = 3; s >= 0; --s)
            {
                // The upper point of a butterfly gets a + b, the lower one a - b (a the upper).
                const __m512 pr = partnerOf (r, s), pi = partnerOf (i, s);
                const __m512 tr = _mm512_mask_sub_ps (_mm512_add_ps (r, pr), lower[s], pr, r);
                const __m512 ti = _mm512_mask_sub_ps (_mm512_add_ps (i, pi), lower[s], pi, i);

                if (s == 0)
                {
                    r = tr;
                    i = ti;
                }
                else
                {
                    r = _mm512_fmsub_ps (tr, wr[s - 1], _mm512_mul_ps (ti, wi[s - 1]));
                    i = _mm512_fmadd_ps (tr, wi[s - 1], _mm512_mul_ps (ti, wr[s - 1]));
                }
            }
        }

        __attribute__ ((target ("avx512f"), always_inline)) void inverse (__m512& r, __m512& i) const noexcept
        {
            for (int s = 0; s < 4; ++s)
            {
                // The lower point times the conjugate twiddle, then a + v at the upper point and
                // a - v at the lower one.
                if (s > 0)
                {
                    const __m512 vr = _mm512_fmadd_ps (r, wr[s - 1], _mm512_mul_ps (i, wi[s - 1]));
                    const __m512 vi = _mm512_fmsub_ps (i, wr[s - 1], _mm512_mul_ps (r, wi[s - 1]));
                    r = vr;
                    i = vi;
                }

                const __m512 pr = partnerOf (r, s), pi = partnerOf (i, s);
                r = _mm512_mask_sub_ps (_mm512_add_ps (r, pr), lower[s], pr, r);
                i = _mm512_mask_sub_ps (_mm512_add_ps (i, pi), lower[s], pi, i);
            }
        }
    };

    __attribute__ ((target ("avx512f"))) void forwardGroupsAvx512 (float* re, float* im, int begin, int end,
                                                                   const GroupTwiddles& w, bool upperHalfZero) noexcept
    {
        const GroupStages512 stages (w);
        const __mmask16 firstHalf = 0x00ff;

        for (int group = begin; group < end; group += 16)
        {
            __m512 r = upperHalfZero ? _mm512_maskz_loadu_ps (firstHalf, re + group) : _mm512_loadu_ps (re + group);
            __m512 i = upperHalfZero ? _mm512_maskz_loadu_ps (firstHalf, im + group) : _mm512_loadu_ps (im + group);
            stages.forward (r, i);
            _mm512_storeu_ps (re + group, r);
            _mm512_storeu_ps (im + group, i);
        }
    }

    __attribute__ ((target ("avx512f"))) void inverseGroupsAvx512 (float* re, float* im, int begin, int end,
                                                                   const GroupTwiddles& w) noexcept
    {
        const GroupStages512 stages (w);

        for (int group = begin; group < end; group += 16)
        {
            __m512 r = _mm512_loadu_ps (re + group);
            __m512 i = _mm512_loadu_ps (im + group);
            stages.inverse (r, i);
            _mm512_storeu_ps (re + group, r);
            _mm512_storeu_ps (im + group, i);
        }
    }

    // The 64-point transform (32 slots) in registers, with sixteen lanes: the first stage (span 16)
    // between two register pairs, the last four stages of each group, and the real-input pass
    // with every lane at once. There lane x pairs with partner[x] (in each block [L, 2 L) of
    // slots, slot p with 3 L - 1 - p), and lane twiddles that are the post-twiddle of slot p at
    // p and (-c, s) of it at the mirror give both slots of a pair from one formula; slots 0 and 1
    // (DC with Nyquist, and bin N / 4) are set apart. The same butterflies as the stages one by
    // one; the real-input pass rounds as the plain one up to the order of its sums.
    struct Transform64
    {
        __m512i partnerLow, partnerHigh, even, odd, interleaveLow, interleaveHigh;
        __m512 cLow, sLow, cHigh, sHigh, w16r, w16i;
        GroupStages512 stages;

        __attribute__ ((target ("avx512f"), always_inline)) Transform64 (const float* laneTwiddles, const float* twRe, const float* twIm,
                                                                          const GroupTwiddles& w) noexcept
            : partnerLow (_mm512_set_epi32 (8, 9, 10, 11, 12, 13, 14, 15, 4, 5, 6, 7, 2, 3, 1, 0)),
              partnerHigh (_mm512_set_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)),
              even (_mm512_set_epi32 (30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0)),
              odd (_mm512_set_epi32 (31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1)),
              interleaveLow (_mm512_set_epi32 (23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0)),
              interleaveHigh (_mm512_set_epi32 (31, 15, 30, 14, 29, 13, 28, 12, 27, 11, 26, 10, 25, 9, 24, 8)),
              cLow (_mm512_load_ps (laneTwiddles)), sLow (_mm512_load_ps (laneTwiddles + 16)),
              cHigh (_mm512_load_ps (laneTwiddles + 32)), sHigh (_mm512_load_ps (laneTwiddles + 48)),
              w16r (_mm512_loadu_ps (twRe)), w16i (_mm512_loadu_ps (twIm)),
              stages (w)
        {
        }

        __attribute__ ((target ("avx512f"), always_inline)) static void realForward (__m512& r, __m512& i, __m512i partner, __m512 c, __m512 s) noexcept
        {
            const __m512 half = _mm512_set1_ps (0.5f);
            const __m512 mr = _mm512_permutexvar_ps (partner, r), mi = _mm512_permutexvar_ps (partner, i);
            const __m512 er = _mm512_mul_ps (half, _mm512_add_ps (r, mr)), ei = _mm512_mul_ps (half, _mm512_sub_ps (i, mi));
            const __m512 orr = _mm512_mul_ps (half, _mm512_add_ps (i, mi)), oi = _mm512_mul_ps (half, _mm512_sub_ps (mr, r));
            r = _mm512_add_ps (er, _mm512_fmsub_ps (orr, c, _mm512_mul_ps (oi, s)));
            i = _mm512_add_ps (ei, _mm512_fmadd_ps (orr, s, _mm512_mul_ps (oi, c)));
        }

        __attribute__ ((target ("avx512f"), always_inline)) static void realInverse (__m512& r, __m512& i, __m512i partner, __m512 c, __m512 s) noexcept
        {
            const __m512 mr = _mm512_permutexvar_ps (partner, r), mi = _mm512_permutexvar_ps (partner, i);
            const __m512 er = _mm512_add_ps (r, mr), ei = _mm512_sub_ps (i, mi);
            const __m512 tr = _mm512_sub_ps (r, mr), ti = _mm512_add_ps (i, mi);
            r = _mm512_sub_ps (er, _mm512_fmsub_ps (ti, c, _mm512_mul_ps (tr, s)));
            i = _mm512_add_ps (ei, _mm512_fmadd_ps (tr, c, _mm512_mul_ps (ti, s)));
        }

        // time: 64 samples, or 32 followed by zeros (padded: only the 32 are read).
        __attribute__ ((target ("avx512f"), always_inline)) void forward (const float* time, float* re, float* im, bool padded) const noexcept
        {
            const __m512 t0 = _mm512_loadu_ps (time), t1 = _mm512_loadu_ps (time + 16);
            __m512 r0 = _mm512_permutex2var_ps (t0, even, t1), i0 = _mm512_permutex2var_ps (t0, odd, t1);
            __m512 dr = r0, di = i0;

            if (! padded)
            {
                const __m512 t2 = _mm512_loadu_ps (time + 32), t3 = _mm512_loadu_ps (time + 48);
                const __m512 r1 = _mm512_permutex2var_ps (t2, even, t3), i1 = _mm512_permutex2var_ps (t2, odd, t3);
                dr = _mm512_sub_ps (r0, r1);
                di = _mm512_sub_ps (i0, i1);
                r0 = _mm512_add_ps (r0, r1);
                i0 = _mm512_add_ps (i0, i1);
            }

            __m512 r1 = _mm512_fmsub_ps (dr, w16r, _mm512_mul_ps (di, w16i));
            __m512 i1 = _mm512_fmadd_ps (dr, w16i, _mm512_mul_ps (di, w16r));
            stages.forward (r0, i0);
            stages.forward (r1, i1);

            const __m512 r0Before = r0, i0Before = i0;
            realForward (r0, i0, partnerLow, cLow, sLow);
            realForward (r1, i1, partnerHigh, cHigh, sHigh);

            // Slot 0: DC + Nyquist and DC - Nyquist; slot 1 (bin N / 4) conjugated.
            r0 = _mm512_mask_mov_ps (r0, 0x0003, _mm512_mask_add_ps (r0Before, 0x0001, r0Before, i0Before));
            i0 = _mm512_mask_mov_ps (i0, 0x0001, _mm512_sub_ps (r0Before, i0Before));
            i0 = _mm512_mask_sub_ps (i0, 0x0002, _mm512_setzero_ps(), i0Before);

            _mm512_storeu_ps (re, r0);
            _mm512_storeu_ps (re + 16, r1);
            _mm512_storeu_ps (im, i0);
            _mm512_storeu_ps (im + 16, i1);
        }

        __attribute__ ((target ("avx512f"), always_inline)) void inverse (const float* re, const float* im, float* time) const noexcept
        {
            __m512 r0 = _mm512_loadu_ps (re), r1 = _mm512_loadu_ps (re + 16);
            __m512 i0 = _mm512_loadu_ps (im), i1 = _mm512_loadu_ps (im + 16);
            const __m512 r0Before = r0, i0Before = i0;
            realInverse (r0, i0, partnerLow, cLow, sLow);
            realInverse (r1, i1, partnerHigh, cHigh, sHigh);

            // Slot 0: re + im and re - im; slot 1: 2 re and -2 im.
            const __m512 two = _mm512_set1_ps (2.0f);
            r0 = _mm512_mask_mov_ps (r0, 0x0001, _mm512_add_ps (r0Before, i0Before));
            r0 = _mm512_mask_mul_ps (r0, 0x0002, two, r0Before);
            i0 = _mm512_mask_mov_ps (i0, 0x0001, _mm512_sub_ps (r0Before, i0Before));
            i0 = _mm512_mask_mul_ps (i0, 0x0002, _mm512_set1_ps (-2.0f), i0Before);

            stages.inverse (r0, i0);
            stages.inverse (r1, i1);

            const __m512 vr = _mm512_fmadd_ps (r1, w16r, _mm512_mul_ps (i1, w16i));
            const __m512 vi = _mm512_fmsub_ps (i1, w16r, _mm512_mul_ps (r1, w16i));
            const __m512 ar = _mm512_add_ps (r0, vr), ai = _mm512_add_ps (i0, vi);
            const __m512 br = _mm512_sub_ps (r0, vr), bi = _mm512_sub_ps (i0, vi);

            _mm512_storeu_ps (time, _mm512_permutex2var_ps (ar, interleaveLow, ai));
            _mm512_storeu_ps (time + 16, _mm512_permutex2var_ps (ar, interleaveHigh, ai));
            _mm512_storeu_ps (time + 32, _mm512_permutex2var_ps (br, interleaveLow, bi));
            _mm512_storeu_ps (time + 48, _mm512_permutex2var_ps (br, interleaveHigh, bi));
        }
    };

    __attribute__ ((target ("avx512f"))) void forward64Avx512 (const float* time, float* re, float* im, bool padded, const float* laneTwiddles,
                                                               const float* twRe, const float* twIm, const GroupTwiddles& w) noexcept
    {
        Transform64 (laneTwiddles, twRe, twIm, w).forward (time, re, im, padded);
    }

    __attribute__ ((target ("avx512f"))) void inverse64Avx512 (const float* re, const float* im, float* time, const float* laneTwiddles,
                                                               const float* twRe, const float* twIm, const GroupTwiddles& w) noexcept
    {
        Transform64 (laneTwiddles, twRe, twIm, w).inverse (re, im, time);
    }

    // Even samples to re, odd to im, sixteen points at a time.
    __attribute__ ((target ("avx512f"))) void splitEvenOddAvx512 (const float* time, float* re, float* im, int count) noexcept
    {
        const __m512i even = _mm512_set_epi32 (30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
        const __m512i odd = _mm512_set_epi32 (31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1);

        for (int n = 0; n < count; n += 16)
        {
            const __m512 a = _mm512_loadu_ps (time + 2 * n), b = _mm512_loadu_ps (time + 2 * n + 16);
            _mm512_storeu_ps (re + n, _mm512_permutex2var_ps (a, even, b));
            _mm512_storeu_ps (im + n, _mm512_permutex2var_ps (a, odd, b));
        }
    }

    // And back: re and im interleaved.
    __attribute__ ((target ("avx512f"))) void joinEvenOddAvx512 (const float* zr, const float* zi, float* time, int count) noexcept
    {
        const __m512i low = _mm512_set_epi32 (23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0);
        const __m512i high = _mm512_set_epi32 (31, 15, 30, 14, 29, 13, 28, 12, 27, 11, 26, 10, 25, 9, 24, 8);

        for (int n = 0; n < count; n += 16)
        {
            const __m512 r = _mm512_loadu_ps (zr + n), i = _mm512_loadu_ps (zi + n);
            _mm512_storeu_ps (time + 2 * n, _mm512_permutex2var_ps (r, low, i));
            _mm512_storeu_ps (time + 2 * n + 16, _mm512_permutex2var_ps (r, high, i));
        }
    }

    // Eight lanes: a group in two pairs of registers, the span of 8 between them, the spans 4, 2
    // and 1 within each (the partner of lane k is lane k ^ span); half: 0 or 8, the points held.
    __attribute__ ((target ("avx2,fma"))) inline void forwardInLanesAvx2 (__m256& r, __m256& i, int s, const GroupTwiddles& w, int half) noexcept
    {
        const __m256i lanes = _mm256_set_epi32 (7, 6, 5, 4, 3, 2, 1, 0);
        const __m256i bit = _mm256_set1_epi32 (1 << s);
        const __m256i partner = _mm256_xor_si256 (lanes, bit);
        const __m256 lower = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_and_si256 (lanes, bit), bit));
        const __m256 pr = _mm256_permutevar8x32_ps (r, partner), pi = _mm256_permutevar8x32_ps (i, partner);
        const __m256 tr = _mm256_blendv_ps (_mm256_add_ps (r, pr), _mm256_sub_ps (pr, r), lower);
        const __m256 ti = _mm256_blendv_ps (_mm256_add_ps (i, pi), _mm256_sub_ps (pi, i), lower);

        if (s == 0)
        {
            r = tr;
            i = ti;
            return;
        }

        const __m256 wr = _mm256_load_ps (w.re[s - 1] + half), wi = _mm256_load_ps (w.im[s - 1] + half);
        r = _mm256_fmsub_ps (tr, wr, _mm256_mul_ps (ti, wi));
        i = _mm256_fmadd_ps (tr, wi, _mm256_mul_ps (ti, wr));
    }

    __attribute__ ((target ("avx2,fma"))) void forwardGroupsAvx2 (float* re, float* im, int begin, int end,
                                                                  const GroupTwiddles& w, bool upperHalfZero) noexcept
    {
        const __m256 w8r = _mm256_load_ps (w.re[2] + 8), w8i = _mm256_load_ps (w.im[2] + 8);

        for (int group = begin; group < end; group += 16)
        {
            __m256 r0 = _mm256_loadu_ps (re + group), i0 = _mm256_loadu_ps (im + group);
            __m256 r1, i1;

            if (upperHalfZero)
            {
                // a - 0 = a at the lower points, a + 0 = a at the upper ones.
                r1 = _mm256_fmsub_ps (r0, w8r, _mm256_mul_ps (i0, w8i));
                i1 = _mm256_fmadd_ps (r0, w8i, _mm256_mul_ps (i0, w8r));
            }
            else
            {
                const __m256 a1r = _mm256_loadu_ps (re + group + 8), a1i = _mm256_loadu_ps (im + group + 8);
                const __m256 dr = _mm256_sub_ps (r0, a1r), di = _mm256_sub_ps (i0, a1i);
                r0 = _mm256_add_ps (r0, a1r);
                i0 = _mm256_add_ps (i0, a1i);
                r1 = _mm256_fmsub_ps (dr, w8r, _mm256_mul_ps (di, w8i));
                i1 = _mm256_fmadd_ps (dr, w8i, _mm256_mul_ps (di, w8r));
            }

            for (int s = 2; s >= 0; --s)
            {
                forwardInLanesAvx2 (r0, i0, s, w, 0);
                forwardInLanesAvx2 (r1, i1, s, w, 8);
            }

            _mm256_storeu_ps (re + group, r0);
            _mm256_storeu_ps (im + group, i0);
            _mm256_storeu_ps (re + group + 8, r1);
            _mm256_storeu_ps (im + group + 8, i1);
        }
    }

    __attribute__ ((target ("avx2,fma"))) inline void inverseInLanesAvx2 (__m256& r, __m256& i, int s, const GroupTwiddles& w, int half) noexcept
    {
        const __m256i lanes = _mm256_set_epi32 (7, 6, 5, 4, 3, 2, 1, 0);
        const __m256i bit = _mm256_set1_epi32 (1 << s);
        const __m256i partner = _mm256_xor_si256 (lanes, bit);
        const __m256 lower = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_and_si256 (lanes, bit), bit));

        if (s > 0)
        {
            const __m256 wr = _mm256_load_ps (w.re[s - 1] + half), wi = _mm256_load_ps (w.im[s - 1] + half);
            const __m256 vr = _mm256_fmadd_ps (r, wr, _mm256_mul_ps (i, wi));
            const __m256 vi = _mm256_fmsub_ps (i, wr, _mm256_mul_ps (r, wi));
            r = vr;
            i = vi;
        }

        const __m256 pr = _mm256_permutevar8x32_ps (r, partner), pi = _mm256_permutevar8x32_ps (i, partner);
        r = _mm256_blendv_ps (_mm256_add_ps (r, pr), _mm256_sub_ps (pr, r), lower);
        i = _mm256_blendv_ps (_mm256_add_ps (i, pi), _mm256_sub_ps (pi, i), lower);
    }

    __attribute__ ((target ("avx2,fma"))) void inverseGroupsAvx2 (float* re, float* im, int begin, int end,
                                                                  const GroupTwiddles& w) noexcept
    {
        const __m256 w8r = _mm256_load_ps (w.re[2] + 8), w8i = _mm256_load_ps (w.im[2] + 8);

        for (int group = begin; group < end; group += 16)
        {
            __m256 r0 = _mm256_loadu_ps (re + group), i0 = _mm256_loadu_ps (im + group);
            __m256 r1 = _mm256_loadu_ps (re + group + 8), i1 = _mm256_loadu_ps (im + group + 8);

            for (int s = 0; s < 3; ++s)
            {
                inverseInLanesAvx2 (r0, i0, s, w, 0);
                inverseInLanesAvx2 (r1, i1, s, w, 8);
            }

            const __m256 vr = _mm256_fmadd_ps (r1, w8r, _mm256_mul_ps (i1, w8i));
            const __m256 vi = _mm256_fmsub_ps (i1, w8r, _mm256_mul_ps (r1, w8i));
            _mm256_storeu_ps (re + group, _mm256_add_ps (r0, vr));
            _mm256_storeu_ps (im + group, _mm256_add_ps (i0, vi));
            _mm256_storeu_ps (re + group + 8, _mm256_sub_ps (r0, vr));
            _mm256_storeu_ps (im + group + 8, _mm256_sub_ps (i0, vi));
        }
    }
#endif

#if TORVO_AVX_DISPATCH
    GroupTwiddles makeGroupTwiddles() noexcept
    {
        GroupTwiddles w {};

        for (int s = 1; s < 4; ++s)
        {
            const int span = 1 << s;

            for (int lane = 0; lane < 16; ++lane)
            {
                const bool lowerPoint = (lane & span) != 0;
                const int j = lane & (span - 1);
                const auto angle = -juce::MathConstants<double>::pi * (double) j / (double) span;
                // Exact at a quarter turn, as the radix-4 pass's -i.
                const bool quarter = 2 * j == span;
                w.re[s - 1][lane] = ! lowerPoint ? 1.0f : (quarter ? 0.0f : (float) std::cos (angle));
                w.im[s - 1][lane] = ! lowerPoint ? 0.0f : (quarter ? -1.0f : (float) std::sin (angle));
            }
        }

        return w;
    }

    // Made at load time, so the audio thread never meets a guarded static.
    const GroupTwiddles groupTwiddles = makeGroupTwiddles();
#endif

    int log2Of (int value) noexcept
    {
        int bits = 0;

        while ((1 << bits) < value)
            ++bits;

        return bits;
    }
}

bool RealFft::isValidSize (int sizeToTest) noexcept
{
    return sizeToTest >= 32 && juce::isPowerOfTwo (sizeToTest);
}

RealFft::RealFft (int sizeToUse)
    : size (isValidSize (sizeToUse) ? sizeToUse : 32),
      half (size / 2)
{
    jassert (isValidSize (sizeToUse));

    for (int span = half / 2; span >= 4; span /= 2)
    {
        for (int j = 0; j < span; ++j)
        {
            const auto angle = -juce::MathConstants<double>::pi * (double) j / (double) span;
            stageRe.push_back ((float) std::cos (angle));
            stageIm.push_back ((float) std::sin (angle));
        }
    }

    // W^3j beside each span's W^j, for the stages that run two at a time.
    for (int span = half / 2; span >= 4; span /= 2)
    {
        for (int j = 0; j < span; ++j)
        {
            const auto angle = -3.0 * juce::MathConstants<double>::pi * (double) j / (double) span;
            stage3Re.push_back ((float) std::cos (angle));
            stage3Im.push_back ((float) std::sin (angle));
        }
    }

    const auto bits = log2Of (half);
    bitReversed.resize ((size_t) half);

    for (int k = 0; k < half; ++k)
    {
        int reversed = 0;

        for (int b = 0; b < bits; ++b)
            if ((k >> b) & 1)
                reversed |= 1 << (bits - 1 - b);

        bitReversed[(size_t) k] = reversed;
    }

    // Stages over the whole array until a sub-transform costs about as much as one of them
    // ((M / 2) log2 M butterflies against N / 4), at least 16 points for the radix-4 pass.
    while ((half >> splitStages) > 16 && log2Of (half >> splitStages) > (1 << splitStages))
        ++splitStages;

    subSize = half >> splitStages;

    for (int slot = 0; slot < half; ++slot)
    {
        const auto angle = -2.0 * juce::MathConstants<double>::pi * (double) bitReversed[(size_t) slot] / (double) size;
        postRe.push_back ((float) std::cos (angle));
        postIm.push_back ((float) std::sin (angle));
    }

    // The 64-point transform in registers: per slot, the twiddle of the first slot p of its pair,
    // (c, s) at p and (-c, s) at the mirror; slots 0 and 1 have none. Real parts of slots 0-15,
    // imaginary parts, then the same for slots 16-31.
    if (size == 64)
    {
        slotTwiddles.assign (64, 0.0f);

        for (int block = 2; block < half; block *= 2)
        {
            for (int p = block; p < block + block / 2; ++p)
            {
                const auto q = 3 * block - 1 - p;
                const auto base = p < 16 ? 0 : 32;
                slotTwiddles[(size_t) (base + p % 16)] = postRe[(size_t) p];
                slotTwiddles[(size_t) (base + 16 + p % 16)] = postIm[(size_t) p];
                slotTwiddles[(size_t) (base + q % 16)] = -postRe[(size_t) p];
                slotTwiddles[(size_t) (base + 16 + q % 16)] = postIm[(size_t) p];
            }
        }
    }
}

RealFft::~RealFft() = default;

//==============================================================================
// Twiddles of span S start at half - 2S: the spans are stored from the largest down.
const float* RealFft::twiddleRe (int span) const noexcept  { return stageRe.data() + (half - 2 * span); }
const float* RealFft::twiddleIm (int span) const noexcept  { return stageIm.data() + (half - 2 * span); }

// One radix-2 decimation-in-frequency stage over [begin, end) (whole groups of 2 span).
// upperHalfZero: the second half of each group is zero (and not read).
void RealFft::forwardStage (float* re, float* im, int span, int begin, int end, bool upperHalfZero) const noexcept
{
    const auto* twRe = twiddleRe (span);
    const auto* twIm = twiddleIm (span);

#if TORVO_VECTOR_TYPES
    runStageVector (upperHalfZero ? StageKind::forwardPadded : StageKind::forward, { re, im, twRe, twIm }, span, begin, end);
#else
    for (int group = begin; group < end; group += 2 * span)
    {
        auto* ar = re + group;
        auto* ai = im + group;
        auto* br = ar + span;
        auto* bi = ai + span;

        if (upperHalfZero)
        {
            for (int j = 0; j < span; ++j)
            {
                br[j] = ar[j] * twRe[j] - ai[j] * twIm[j];
                bi[j] = ar[j] * twIm[j] + ai[j] * twRe[j];
            }

            continue;
        }

        for (int j = 0; j < span; ++j)
        {
            const auto dr = ar[j] - br[j], di = ai[j] - bi[j];
            ar[j] += br[j];
            ai[j] += bi[j];
            br[j] = dr * twRe[j] - di * twIm[j];
            bi[j] = dr * twIm[j] + di * twRe[j];
        }
    }
#endif
}

// Stages of span S and S / 2 at once (radix 4) over [begin, end): per group of 2 S and j < S / 2,
// a0..a3 at j, j + S / 2, j + S, j + 3 S / 2, with W = exp (-pi i / S).
void RealFft::forwardStagePair (float* re, float* im, int span, int begin, int end, bool upperHalfZero) const noexcept
{
    const auto quarter = span / 2;
    const auto* w1r = twiddleRe (span);
    const auto* w1i = twiddleIm (span);
    const auto* w2r = twiddleRe (quarter);
    const auto* w2i = twiddleIm (quarter);
    const auto* w3r = stage3Re.data() + (half - 2 * span);
    const auto* w3i = stage3Im.data() + (half - 2 * span);

#if TORVO_VECTOR_TYPES
    runStageVector (upperHalfZero ? StageKind::forwardPairPadded : StageKind::forwardPair, { re, im, w1r, w1i, w2r, w2i, w3r, w3i },
                    span, begin, end);
#else
    for (int group = begin; group < end; group += 2 * span)
    {
        auto* r0 = re + group;
        auto* i0 = im + group;

        for (int j = 0; j < quarter; ++j)
        {
            const auto a0r = r0[j], a0i = i0[j];
            const auto a1r = r0[j + quarter], a1i = i0[j + quarter];
            const auto a2r = upperHalfZero ? 0.0f : r0[j + span], a2i = upperHalfZero ? 0.0f : i0[j + span];
            const auto a3r = upperHalfZero ? 0.0f : r0[j + span + quarter], a3i = upperHalfZero ? 0.0f : i0[j + span + quarter];

            const auto s02r = a0r + a2r, s02i = a0i + a2i, d02r = a0r - a2r, d02i = a0i - a2i;
            const auto s13r = a1r + a3r, s13i = a1i + a3i, d13r = a1r - a3r, d13i = a1i - a3i;
            const auto br = s02r - s13r, bi = s02i - s13i;
            const auto er = d02r + d13i, ei = d02i - d13r;
            const auto fr = d02r - d13i, fi = d02i + d13r;

            r0[j] = s02r + s13r;
            i0[j] = s02i + s13i;
            r0[j + quarter] = br * w2r[j] - bi * w2i[j];
            i0[j + quarter] = br * w2i[j] + bi * w2r[j];
            r0[j + span] = er * w1r[j] - ei * w1i[j];
            i0[j + span] = er * w1i[j] + ei * w1r[j];
            r0[j + span + quarter] = fr * w3r[j] - fi * w3i[j];
            i0[j + span + quarter] = fr * w3i[j] + fi * w3r[j];
        }
    }
#endif
}

// The inverse of forwardStagePair: stages of span S / 2 and S at once, conjugate twiddles.
void RealFft::inverseStagePair (float* re, float* im, int span, int begin, int end) const noexcept
{
    const auto quarter = span / 2;
    const auto* w1r = twiddleRe (span);
    const auto* w1i = twiddleIm (span);
    const auto* w2r = twiddleRe (quarter);
    const auto* w2i = twiddleIm (quarter);
    const auto* w3r = stage3Re.data() + (half - 2 * span);
    const auto* w3i = stage3Im.data() + (half - 2 * span);

#if TORVO_VECTOR_TYPES
    runStageVector (StageKind::inversePair, { re, im, w1r, w1i, w2r, w2i, w3r, w3i }, span, begin, end);
#else
    for (int group = begin; group < end; group += 2 * span)
    {
        auto* r0 = re + group;
        auto* i0 = im + group;

        for (int j = 0; j < quarter; ++j)
        {
            const auto a0r = r0[j], a0i = i0[j];
            const auto a1r = r0[j + quarter], a1i = i0[j + quarter];
            const auto a2r = r0[j + span], a2i = i0[j + span];
            const auto a3r = r0[j + span + quarter], a3i = i0[j + span + quarter];

            const auto p1r = a1r * w2r[j] + a1i * w2i[j], p1i = a1i * w2r[j] - a1r * w2i[j];
            const auto p2r = a2r * w1r[j] + a2i * w1i[j], p2i = a2i * w1r[j] - a2r * w1i[j];
            const auto p3r = a3r * w3r[j] + a3i * w3i[j], p3i = a3i * w3r[j] - a3r * w3i[j];
            const auto sr = a0r + p1r, si = a0i + p1i, dr = a0r - p1r, di = a0i - p1i;
            const auto qr = p2r + p3r, qi = p2i + p3i, tr = p2r - p3r, ti = p2i - p3i;

            r0[j] = sr + qr;
            i0[j] = si + qi;
            r0[j + span] = sr - qr;
            i0[j + span] = si - qi;
            r0[j + quarter] = dr - ti;
            i0[j + quarter] = di + tr;
            r0[j + span + quarter] = dr + ti;
            i0[j + span + quarter] = di - tr;
        }
    }
#endif
}

// The last two decimation-in-frequency stages as one radix-4 pass over [begin, end).
void RealFft::forwardRadix4 (float* re, float* im, int begin, int end) const noexcept
{
#if TORVO_SSE2
    for (int group = begin; group < end; group += 16)
    {
        auto r = Quad::load (re + group), i = Quad::load (im + group);

        const auto y0r = _mm_add_ps (r.v[0], r.v[2]), y0i = _mm_add_ps (i.v[0], i.v[2]);
        const auto y2r = _mm_sub_ps (r.v[0], r.v[2]), y2i = _mm_sub_ps (i.v[0], i.v[2]);
        const auto y1r = _mm_add_ps (r.v[1], r.v[3]), y1i = _mm_add_ps (i.v[1], i.v[3]);
        const auto y3r = _mm_sub_ps (i.v[1], i.v[3]), y3i = _mm_sub_ps (r.v[3], r.v[1]);   // -i (x1 - x3)

        r.v[0] = _mm_add_ps (y0r, y1r); i.v[0] = _mm_add_ps (y0i, y1i);
        r.v[1] = _mm_sub_ps (y0r, y1r); i.v[1] = _mm_sub_ps (y0i, y1i);
        r.v[2] = _mm_add_ps (y2r, y3r); i.v[2] = _mm_add_ps (y2i, y3i);
        r.v[3] = _mm_sub_ps (y2r, y3r); i.v[3] = _mm_sub_ps (y2i, y3i);

        r.store (re + group);
        i.store (im + group);
    }
#else
    for (int group = begin; group < end; group += 4)
    {
        auto* r = re + group;
        auto* i = im + group;
        const auto y0r = r[0] + r[2], y0i = i[0] + i[2];
        const auto y2r = r[0] - r[2], y2i = i[0] - i[2];
        const auto y1r = r[1] + r[3], y1i = i[1] + i[3];
        const auto y3r = i[1] - i[3], y3i = r[3] - r[1];
        r[0] = y0r + y1r; i[0] = y0i + y1i;
        r[1] = y0r - y1r; i[1] = y0i - y1i;
        r[2] = y2r + y3r; i[2] = y2i + y3i;
        r[3] = y2r - y3r; i[3] = y2i - y3i;
    }
#endif
}

// The first two decimation-in-time stages (conjugate twiddles) as one radix-4 pass over [begin, end).
void RealFft::inverseRadix4 (float* re, float* im, int begin, int end) const noexcept
{
#if TORVO_SSE2
    for (int group = begin; group < end; group += 16)
    {
        auto r = Quad::load (re + group), i = Quad::load (im + group);

        const auto y0r = _mm_add_ps (r.v[0], r.v[1]), y0i = _mm_add_ps (i.v[0], i.v[1]);
        const auto y1r = _mm_sub_ps (r.v[0], r.v[1]), y1i = _mm_sub_ps (i.v[0], i.v[1]);
        const auto y2r = _mm_add_ps (r.v[2], r.v[3]), y2i = _mm_add_ps (i.v[2], i.v[3]);
        const auto tr = _mm_sub_ps (i.v[3], i.v[2]), ti = _mm_sub_ps (r.v[2], r.v[3]);   // i (x2 - x3)

        r.v[0] = _mm_add_ps (y0r, y2r); i.v[0] = _mm_add_ps (y0i, y2i);
        r.v[2] = _mm_sub_ps (y0r, y2r); i.v[2] = _mm_sub_ps (y0i, y2i);
        r.v[1] = _mm_add_ps (y1r, tr);  i.v[1] = _mm_add_ps (y1i, ti);
        r.v[3] = _mm_sub_ps (y1r, tr);  i.v[3] = _mm_sub_ps (y1i, ti);

        r.store (re + group);
        i.store (im + group);
    }
#else
    for (int group = begin; group < end; group += 4)
    {
        auto* r = re + group;
        auto* i = im + group;
        const auto y0r = r[0] + r[1], y0i = i[0] + i[1];
        const auto y1r = r[0] - r[1], y1i = i[0] - i[1];
        const auto y2r = r[2] + r[3], y2i = i[2] + i[3];
        const auto tr = i[3] - i[2], ti = r[2] - r[3];
        r[0] = y0r + y2r; i[0] = y0i + y2i;
        r[2] = y0r - y2r; i[2] = y0i - y2i;
        r[1] = y1r + tr;  i[1] = y1i + ti;
        r[3] = y1r - tr;  i[3] = y1i - ti;
    }
#endif
}

// One radix-2 decimation-in-time stage (conjugate twiddles) over [begin, end).
void RealFft::inverseStage (float* re, float* im, int span, int begin, int end) const noexcept
{
    const auto* twRe = twiddleRe (span);
    const auto* twIm = twiddleIm (span);

#if TORVO_VECTOR_TYPES
    runStageVector (StageKind::inverse, { re, im, twRe, twIm }, span, begin, end);
#else
    for (int group = begin; group < end; group += 2 * span)
    {
        auto* ar = re + group;
        auto* ai = im + group;
        auto* br = ar + span;
        auto* bi = ai + span;

        for (int j = 0; j < span; ++j)
        {
            const auto vr = br[j] * twRe[j] + bi[j] * twIm[j];
            const auto vi = bi[j] * twRe[j] - br[j] * twIm[j];
            br[j] = ar[j] - vr;
            bi[j] = ai[j] - vi;
            ar[j] += vr;
            ai[j] += vi;
        }
    }
#endif
}

//==============================================================================
// Steps of a forward transform: 0 splits the samples into even and odd, 1 .. splitStages run
// the first stages over the whole array, then one step per sub-transform of subSize points (the
// remaining stages on a contiguous part), and the last the real-input pass. An inverse runs
// the same work mirrored.
int RealFft::getNumSteps() const noexcept
{
    return 2 + splitStages + (half / subSize);
}

void RealFft::forward (const float* time, float* re, float* im, float*) const noexcept
{
#if TORVO_AVX_DISPATCH
    if (size == 64 && TorvoSimd::hasAvx512)
    {
        forward64Avx512 (time, re, im, false, slotTwiddles.data(), twiddleRe (16), twiddleIm (16), groupTwiddles);
        return;
    }
#endif

    splitEvenOdd (time, re, im, half);
    forwardStages (re, im, half, 0);
    realForwardPass (re, im);
}

// As forward, with the first stage (or pair) told that the upper half of its input is zero: it
// is neither written nor read.
void RealFft::forwardPadded (const float* samples, float* re, float* im) const noexcept
{
#if TORVO_AVX_DISPATCH
    if (size == 64 && TorvoSimd::hasAvx512)
    {
        forward64Avx512 (samples, re, im, true, slotTwiddles.data(), twiddleRe (16), twiddleIm (16), groupTwiddles);
        return;
    }
#endif

    splitEvenOdd (samples, re, im, half / 2);
    forwardStages (re, im, half, 0, true);
    realForwardPass (re, im);
}

void RealFft::inverse (const float* re, const float* im, float* time, float* work) const noexcept
{
#if TORVO_AVX_DISPATCH
    if (size == 64 && TorvoSimd::hasAvx512)
    {
        inverse64Avx512 (re, im, time, slotTwiddles.data(), twiddleRe (16), twiddleIm (16), groupTwiddles);
        return;
    }
#endif

    auto* zr = work;
    auto* zi = work + half;
    realInversePass (re, im, zr, zi);
    inverseStages (zr, zi, half, 0);
    joinEvenOdd (zr, zi, time);
}

// A complex transform of `points` points from `begin` (a part of the whole after the stages above
// it): stages of span points / 2 down to 4, two at a time (an odd one first on its own), then the
// radix-4 pass. upperHalfZero: the second half of the points is zero (and not read).
void RealFft::forwardStages (float* re, float* im, int points, int begin, bool upperHalfZero) const noexcept
{
#if TORVO_AVX_DISPATCH
    // With AVX2: the stages down to span 16 (an odd one first on its own), then the last four
    // stages of every group of 16 points in registers.
    if (TorvoSimd::hasAvx2Fma)
    {
        auto span = points / 2;

        if (span >= 16 && (log2Of (span) - 3) % 2 != 0)
        {
            forwardStage (re, im, span, begin, begin + points, upperHalfZero);
            span /= 2;
            upperHalfZero = false;
        }

        for (; span >= 32; span /= 4, upperHalfZero = false)
            forwardStagePair (re, im, span, begin, begin + points, upperHalfZero);

        if (TorvoSimd::hasAvx512)
            forwardGroupsAvx512 (re, im, begin, begin + points, groupTwiddles, upperHalfZero);
        else
            forwardGroupsAvx2 (re, im, begin, begin + points, groupTwiddles, upperHalfZero);

        return;
    }
#endif

    auto span = points / 2;

    if ((log2Of (span) - 1) % 2 != 0)
    {
        forwardStage (re, im, span, begin, begin + points, upperHalfZero);
        span /= 2;
        upperHalfZero = false;
    }

    for (; span >= 8; span /= 4, upperHalfZero = false)
        forwardStagePair (re, im, span, begin, begin + points, upperHalfZero);

    forwardRadix4 (re, im, begin, begin + points);
}

// The inverse of forwardStages: the radix-4 pass, then stages of span 4 up to points / 2.
void RealFft::inverseStages (float* re, float* im, int points, int begin) const noexcept
{
#if TORVO_AVX_DISPATCH
    if (TorvoSimd::hasAvx2Fma)
    {
        if (TorvoSimd::hasAvx512)
            inverseGroupsAvx512 (re, im, begin, begin + points, groupTwiddles);
        else
            inverseGroupsAvx2 (re, im, begin, begin + points, groupTwiddles);

        // Spans 16 up to points / 2.
        const auto upper = log2Of (points / 2) - 3;
        auto pairSpan = 32;

        for (int pair = 0; pair < upper / 2; ++pair, pairSpan *= 4)
            inverseStagePair (re, im, pairSpan, begin, begin + points);

        if (upper % 2 != 0)
            inverseStage (re, im, points / 2, begin, begin + points);

        return;
    }
#endif

    inverseRadix4 (re, im, begin, begin + points);

    const auto stages = log2Of (points / 2) - 1;
    auto span = 8;

    for (int pair = 0; pair < stages / 2; ++pair, span *= 4)
        inverseStagePair (re, im, span, begin, begin + points);

    if (stages % 2 != 0)
        inverseStage (re, im, points / 2, begin, begin + points);
}

void RealFft::forwardStep (int step, const float* time, float* re, float* im, float*) const noexcept
{
    forwardStepOf (step, time, re, im, false);
}

void RealFft::forwardPaddedStep (int step, const float* samples, float* re, float* im) const noexcept
{
    forwardStepOf (step, samples, re, im, true);
}

// padded: the upper half of the input is zero, which only the split and the first stage see.
void RealFft::forwardStepOf (int step, const float* time, float* re, float* im, bool padded) const noexcept
{
    const auto last = getNumSteps() - 1;

    if (step == 0)
        splitEvenOdd (time, re, im, padded ? half / 2 : half);
    else if (step <= splitStages)
        forwardStage (re, im, half >> step, 0, half, padded && step == 1);
    else if (step < last)
    {
        forwardStages (re, im, subSize, (step - 1 - splitStages) * subSize, padded && splitStages == 0);
    }
    else if (step == last)
        realForwardPass (re, im);
}

void RealFft::inverseStep (int step, const float* re, const float* im, float* time, float* work) const noexcept
{
    auto* zr = work;
    auto* zi = work + half;
    const auto last = getNumSteps() - 1;
    const auto subTransforms = half / subSize;

    if (step == 0)
        realInversePass (re, im, zr, zi);
    else if (step <= subTransforms)
    {
        inverseStages (zr, zi, subSize, (step - 1) * subSize);
    }
    else if (step < last)
        inverseStage (zr, zi, subSize << (step - 1 - subTransforms), 0, half);
    else if (step == last)
        joinEvenOdd (zr, zi, time);
}

// The first count complex points (count a multiple of 4).
void RealFft::splitEvenOdd (const float* time, float* re, float* im, int count) const noexcept
{
#if TORVO_AVX_DISPATCH
    if (TorvoSimd::hasAvx512 && count % 16 == 0)
    {
        splitEvenOddAvx512 (time, re, im, count);
        return;
    }
#endif

#if TORVO_SSE2
    for (int n = 0; n < count; n += 4)
    {
        const auto a = _mm_loadu_ps (time + 2 * n), b = _mm_loadu_ps (time + 2 * n + 4);
        _mm_storeu_ps (re + n, _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (im + n, _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
    }
#else
    for (int n = 0; n < count; ++n)
    {
        re[n] = time[2 * n];
        im[n] = time[2 * n + 1];
    }
#endif
}

void RealFft::joinEvenOdd (const float* zr, const float* zi, float* time) const noexcept
{
#if TORVO_AVX_DISPATCH
    if (TorvoSimd::hasAvx512 && half % 16 == 0)
    {
        joinEvenOddAvx512 (zr, zi, time, half);
        return;
    }
#endif

#if TORVO_SSE2
    for (int n = 0; n < half; n += 4)
    {
        const auto r = _mm_loadu_ps (zr + n), i = _mm_loadu_ps (zi + n);
        _mm_storeu_ps (time + 2 * n, _mm_unpacklo_ps (r, i));
        _mm_storeu_ps (time + 2 * n + 4, _mm_unpackhi_ps (r, i));
    }
#else
    for (int n = 0; n < half; ++n)
    {
        time[2 * n] = zr[n];
        time[2 * n + 1] = zi[n];
    }
#endif
}

//==============================================================================
// Slots hold the bins in bit-reversed order, the order the complex transform leaves them in. Bins
// k and N / 2 - k then sit mirrored inside one block [L, 2L) of slots (slot p pairs with
// 3L - 1 - p), so the real-input pass runs over contiguous runs of slots.
void RealFft::realForwardPass (float* re, float* im) const noexcept
{
    const auto dc = re[0], odd = im[0];
    re[0] = dc + odd;
    im[0] = dc - odd;
    im[1] = -im[1];   // bin N / 4

    const auto* twRe = postRe.data();
    const auto* twIm = postIm.data();

    for (int block = 2; block < half; block *= 2)
    {
        const auto mirror = 3 * block - 1;
        auto p = block;

#if TORVO_AVX_DISPATCH
        if (TorvoSimd::hasAvx512 && block >= 32)
            p = realForwardRunAvx512 (re, im, twRe, twIm, block, p);

        if (TorvoSimd::hasAvx && block >= 16)
            p = realForwardRunAvx (re, im, twRe, twIm, block, p);
#endif
#if TORVO_VECTOR_TYPES
        p = realForwardRun<Lanes4> (re, im, twRe, twIm, block, p);
#endif

        for (; p < block + block / 2; ++p)
        {
            const auto q = mirror - p;
            const auto kr = re[p], ki = im[p], mr = re[q], mi = im[q];
            const auto er = 0.5f * (kr + mr), ei = 0.5f * (ki - mi);
            const auto orr = 0.5f * (ki + mi), oi = 0.5f * (mr - kr);
            const auto c = twRe[p], s = twIm[p];
            const auto tr = orr * c - oi * s, ti = orr * s + oi * c;

            re[p] = er + tr;
            im[p] = ei + ti;
            re[q] = er - tr;
            im[q] = ti - ei;
        }
    }
}

void RealFft::realInversePass (const float* re, const float* im, float* zr, float* zi) const noexcept
{
    zr[0] = re[0] + im[0];
    zi[0] = re[0] - im[0];
    zr[1] = 2.0f * re[1];
    zi[1] = -2.0f * im[1];

    const auto* twRe = postRe.data();
    const auto* twIm = postIm.data();

    for (int block = 2; block < half; block *= 2)
    {
        const auto mirror = 3 * block - 1;
        auto p = block;

#if TORVO_AVX_DISPATCH
        if (TorvoSimd::hasAvx512 && block >= 32)
            p = realInverseRunAvx512 (re, im, zr, zi, twRe, twIm, block, p);

        if (TorvoSimd::hasAvx && block >= 16)
            p = realInverseRunAvx (re, im, zr, zi, twRe, twIm, block, p);
#endif
#if TORVO_VECTOR_TYPES
        p = realInverseRun<Lanes4> (re, im, zr, zi, twRe, twIm, block, p);
#endif

        for (; p < block + block / 2; ++p)
        {
            const auto q = mirror - p;
            const auto er = re[p] + re[q], ei = im[p] - im[q];
            const auto tr = re[p] - re[q], ti = im[p] + im[q];
            const auto c = twRe[p], s = twIm[p];
            const auto orr = tr * c + ti * s, oi = ti * c - tr * s;

            zr[p] = er - oi;
            zi[p] = ei + orr;
            zr[q] = er + oi;
            zi[q] = orr - ei;
        }
    }
}
