#include "RealFft.h"

#include <cmath>

#if defined (__SSE2__) || defined (_M_X64) || defined (_M_AMD64)
 #include <emmintrin.h>
 #define TORVO_FFT_SSE2 1
#else
 #define TORVO_FFT_SSE2 0
#endif

namespace
{
#if TORVO_FFT_SSE2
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

    for (int k = 0; k <= half / 2; ++k)
    {
        const auto angle = -2.0 * juce::MathConstants<double>::pi * (double) k / (double) size;
        postRe.push_back ((float) std::cos (angle));
        postIm.push_back ((float) std::sin (angle));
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
}

RealFft::~RealFft() = default;

//==============================================================================
// Radix-2 decimation in frequency; the last two stages run as one radix-4 pass.
void RealFft::complexForward (float* re, float* im) const noexcept
{
    const auto* twRe = stageRe.data();
    const auto* twIm = stageIm.data();

    for (int span = half / 2; span >= 4; span /= 2)
    {
        for (int group = 0; group < half; group += 2 * span)
        {
            auto* ar = re + group;
            auto* ai = im + group;
            auto* br = ar + span;
            auto* bi = ai + span;

#if TORVO_FFT_SSE2
            for (int j = 0; j < span; j += 4)
            {
                const auto xr = _mm_loadu_ps (ar + j), xi = _mm_loadu_ps (ai + j);
                const auto yr = _mm_loadu_ps (br + j), yi = _mm_loadu_ps (bi + j);
                const auto wr = _mm_loadu_ps (twRe + j), wi = _mm_loadu_ps (twIm + j);
                const auto dr = _mm_sub_ps (xr, yr), di = _mm_sub_ps (xi, yi);
                _mm_storeu_ps (ar + j, _mm_add_ps (xr, yr));
                _mm_storeu_ps (ai + j, _mm_add_ps (xi, yi));
                _mm_storeu_ps (br + j, _mm_sub_ps (_mm_mul_ps (dr, wr), _mm_mul_ps (di, wi)));
                _mm_storeu_ps (bi + j, _mm_add_ps (_mm_mul_ps (dr, wi), _mm_mul_ps (di, wr)));
            }
#else
            for (int j = 0; j < span; ++j)
            {
                const auto dr = ar[j] - br[j], di = ai[j] - bi[j];
                ar[j] += br[j];
                ai[j] += bi[j];
                br[j] = dr * twRe[j] - di * twIm[j];
                bi[j] = dr * twIm[j] + di * twRe[j];
            }
#endif
        }

        twRe += span;
        twIm += span;
    }

#if TORVO_FFT_SSE2
    for (int group = 0; group < half; group += 16)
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
    for (int group = 0; group < half; group += 4)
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

// Radix-2 decimation in time with conjugate twiddles; the first two stages run as one radix-4 pass.
void RealFft::complexInverse (float* re, float* im) const noexcept
{
#if TORVO_FFT_SSE2
    for (int group = 0; group < half; group += 16)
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
    for (int group = 0; group < half; group += 4)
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

    // Twiddles are stored from the largest span down.
    auto offset = (int) stageRe.size();

    for (int span = 4; span <= half / 2; span *= 2)
    {
        offset -= span;
        const auto* twRe = stageRe.data() + offset;
        const auto* twIm = stageIm.data() + offset;

        for (int group = 0; group < half; group += 2 * span)
        {
            auto* ar = re + group;
            auto* ai = im + group;
            auto* br = ar + span;
            auto* bi = ai + span;

#if TORVO_FFT_SSE2
            for (int j = 0; j < span; j += 4)
            {
                const auto xr = _mm_loadu_ps (ar + j), xi = _mm_loadu_ps (ai + j);
                const auto yr = _mm_loadu_ps (br + j), yi = _mm_loadu_ps (bi + j);
                const auto wr = _mm_loadu_ps (twRe + j), wi = _mm_loadu_ps (twIm + j);
                const auto vr = _mm_add_ps (_mm_mul_ps (yr, wr), _mm_mul_ps (yi, wi));
                const auto vi = _mm_sub_ps (_mm_mul_ps (yi, wr), _mm_mul_ps (yr, wi));
                _mm_storeu_ps (ar + j, _mm_add_ps (xr, vr));
                _mm_storeu_ps (ai + j, _mm_add_ps (xi, vi));
                _mm_storeu_ps (br + j, _mm_sub_ps (xr, vr));
                _mm_storeu_ps (bi + j, _mm_sub_ps (xi, vi));
            }
#else
            for (int j = 0; j < span; ++j)
            {
                const auto vr = br[j] * twRe[j] + bi[j] * twIm[j];
                const auto vi = bi[j] * twRe[j] - br[j] * twIm[j];
                br[j] = ar[j] - vr;
                bi[j] = ai[j] - vi;
                ar[j] += vr;
                ai[j] += vi;
            }
#endif
        }
    }
}

//==============================================================================
void RealFft::forward (const float* time, float* re, float* im, float* work) const noexcept
{
    auto* zr = work;
    auto* zi = work + half;

#if TORVO_FFT_SSE2
    for (int n = 0; n < half; n += 4)
    {
        const auto a = _mm_loadu_ps (time + 2 * n), b = _mm_loadu_ps (time + 2 * n + 4);
        _mm_storeu_ps (zr + n, _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (zi + n, _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
    }
#else
    for (int n = 0; n < half; ++n)
    {
        zr[n] = time[2 * n];
        zi[n] = time[2 * n + 1];
    }
#endif

    complexForward (zr, zi);

    const auto* rev = bitReversed.data();

    re[0] = zr[0] + zi[0];
    im[0] = zr[0] - zi[0];

    for (int k = 1; k < half / 2; ++k)
    {
        const auto m = half - k;
        const auto kr = zr[rev[k]], ki = zi[rev[k]];
        const auto mr = zr[rev[m]], mi = zi[rev[m]];

        const auto er = 0.5f * (kr + mr), ei = 0.5f * (ki - mi);
        const auto orr = 0.5f * (ki + mi), oi = 0.5f * (mr - kr);
        const auto c = postRe[(size_t) k], s = postIm[(size_t) k];
        const auto tr = orr * c - oi * s, ti = orr * s + oi * c;

        re[k] = er + tr;
        im[k] = ei + ti;
        re[m] = er - tr;
        im[m] = ti - ei;
    }

    const auto middle = rev[half / 2];
    re[half / 2] = zr[middle];
    im[half / 2] = -zi[middle];
}

void RealFft::inverse (const float* re, const float* im, float* time, float* work) const noexcept
{
    auto* zr = work;
    auto* zi = work + half;
    const auto* rev = bitReversed.data();

    zr[0] = re[0] + im[0];
    zi[0] = re[0] - im[0];

    for (int k = 1; k < half / 2; ++k)
    {
        const auto m = half - k;
        const auto er = re[k] + re[m], ei = im[k] - im[m];
        const auto tr = re[k] - re[m], ti = im[k] + im[m];
        const auto c = postRe[(size_t) k], s = postIm[(size_t) k];
        const auto orr = tr * c + ti * s, oi = ti * c - tr * s;

        zr[rev[k]] = er - oi;
        zi[rev[k]] = ei + orr;
        zr[rev[m]] = er + oi;
        zi[rev[m]] = orr - ei;
    }

    const auto middle = rev[half / 2];
    zr[middle] = 2.0f * re[half / 2];
    zi[middle] = -2.0f * im[half / 2];

    complexInverse (zr, zi);

#if TORVO_FFT_SSE2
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
