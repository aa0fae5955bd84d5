#include "EffectsNGProcessor.h"
#include "../dsp/SimdSwitches.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#if TORVO_SSE2
 #include <emmintrin.h>
#endif

#if TORVO_AVX_DISPATCH
 #include <immintrin.h>
#endif

namespace
{
    constexpr double envelopeGain = 7.94328;                  // +18 dB
    constexpr int runLength = 256;                            // samples per envelope pass

    // The envelope at the floor of -110 dB (10^-5.5).
    constexpr double floorEnvelope = 3.1622776601683795e-6;

    // e^(p ln x) in single precision, for x from 1e-6 to FLT_MAX and p from 0 to 0.8 (the gate's
    // gain: x the envelope, p = 1 - 1 / ratio). The logarithm from the exponent and a polynomial
    // in the mantissa, the exponential from a power of two and a polynomial in the remainder;
    // each within a few float steps. The plain and the SSE2 forms do the same float operations
    // in the same order, so they give the same gains.
    namespace Power
    {
        constexpr float sqrtHalf = 0.707106781186547524f;
        constexpr float ln2High = 0.693359375f, ln2Low = -2.12194440e-4f;   // their sum is ln 2
        constexpr float log2e = 1.44269504088896341f;
        constexpr float logTerms[] = { 7.0376836292e-2f, -1.1514610310e-1f, 1.1676998740e-1f,
                                       -1.2420140846e-1f, 1.4249322787e-1f, -1.6668057665e-1f,
                                       2.0000714765e-1f, -2.4999993993e-1f, 3.3333331174e-1f };
        constexpr float expTerms[] = { 1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f,
                                       4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f };
        // Truncating t + 0.5 + bias rounds t to the nearest integer for every t above -bias,
        // whatever rounding mode the host left.
        constexpr float roundBias = 128.5f, bias = 128.0f;

        inline float raise (float x, float p) noexcept
        {
            // x = m 2^e with m in [sqrt 0.5, sqrt 2).
            std::uint32_t bits;
            std::memcpy (&bits, &x, sizeof (bits));
            float e = (float) ((int) (bits >> 23) - 126);
            bits = (bits & 0x007fffffu) | 0x3f000000u;
            float m;
            std::memcpy (&m, &bits, sizeof (m));

            if (m < sqrtHalf)
            {
                e = e - 1.0f;
                m = m + m;
            }

            m = m - 1.0f;
            const float z = m * m;
            float y = logTerms[0];

            for (int i = 1; i < 9; ++i)
                y = y * m + logTerms[i];

            y = y * m * z;
            y = y + e * ln2Low;
            y = y - 0.5f * z;
            const float ln = (m + y) + e * ln2High;

            // e^t = (1 + r + r^2 P(r)) 2^n with t = n ln 2 + r.
            const float t = p * ln;
            const float n = (float) (int) (t * log2e + roundBias) - bias;
            float r = t - n * ln2High;
            r = r - n * ln2Low;
            float q = expTerms[0];

            for (int i = 1; i < 6; ++i)
                q = q * r + expTerms[i];

            q = q * (r * r) + r + 1.0f;
            const auto scaleBits = (std::uint32_t) ((int) n + 127) << 23;
            float scale;
            std::memcpy (&scale, &scaleBits, sizeof (scale));
            return q * scale;
        }

       #if TORVO_SSE2
        inline __m128 raise (__m128 x, __m128 p) noexcept
        {
            const __m128 one = _mm_set1_ps (1.0f);
            const __m128i bits = _mm_castps_si128 (x);
            __m128 e = _mm_cvtepi32_ps (_mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (126)));
            __m128 m = _mm_castsi128_ps (_mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)),
                                                       _mm_set1_epi32 (0x3f000000)));

            // Where m is below sqrt 0.5: e - 1 and 2m (adding 0 and m - 0 elsewhere is exact).
            const __m128 low = _mm_cmplt_ps (m, _mm_set1_ps (sqrtHalf));
            e = _mm_sub_ps (e, _mm_and_ps (low, one));
            m = _mm_add_ps (m, _mm_and_ps (low, m));

            m = _mm_sub_ps (m, one);
            const __m128 z = _mm_mul_ps (m, m);
            __m128 y = _mm_set1_ps (logTerms[0]);

            for (int i = 1; i < 9; ++i)
                y = _mm_add_ps (_mm_mul_ps (y, m), _mm_set1_ps (logTerms[i]));

            y = _mm_mul_ps (_mm_mul_ps (y, m), z);
            y = _mm_add_ps (y, _mm_mul_ps (e, _mm_set1_ps (ln2Low)));
            y = _mm_sub_ps (y, _mm_mul_ps (_mm_set1_ps (0.5f), z));
            const __m128 ln = _mm_add_ps (_mm_add_ps (m, y), _mm_mul_ps (e, _mm_set1_ps (ln2High)));

            const __m128 t = _mm_mul_ps (p, ln);
            const __m128i whole = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (t, _mm_set1_ps (log2e)), _mm_set1_ps (roundBias)));
            const __m128 n = _mm_sub_ps (_mm_cvtepi32_ps (whole), _mm_set1_ps (bias));
            __m128 r = _mm_sub_ps (t, _mm_mul_ps (n, _mm_set1_ps (ln2High)));
            r = _mm_sub_ps (r, _mm_mul_ps (n, _mm_set1_ps (ln2Low)));
            __m128 q = _mm_set1_ps (expTerms[0]);

            for (int i = 1; i < 6; ++i)
                q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (expTerms[i]));

            q = _mm_add_ps (_mm_add_ps (_mm_mul_ps (q, _mm_mul_ps (r, r)), r), one);
            const __m128i scale = _mm_slli_epi32 (_mm_add_epi32 (_mm_cvttps_epi32 (n), _mm_set1_epi32 (127)), 23);
            return _mm_mul_ps (q, _mm_castsi128_ps (scale));
        }
       #endif

       #if TORVO_AVX_DISPATCH
        // The SSE2 form on sixteen lanes, operation for operation (this file is compiled without
        // contraction into fused multiply-adds, which AVX-512 would otherwise allow).
        __attribute__ ((target ("avx512f"))) inline __m512 raise (__m512 x, __m512 p) noexcept
        {
            const __m512 one = _mm512_set1_ps (1.0f);
            const __m512i bits = _mm512_castps_si512 (x);
            __m512 e = _mm512_cvtepi32_ps (_mm512_sub_epi32 (_mm512_srli_epi32 (bits, 23), _mm512_set1_epi32 (126)));
            __m512 m = _mm512_castsi512_ps (_mm512_or_si512 (_mm512_and_si512 (bits, _mm512_set1_epi32 (0x007fffff)),
                                                             _mm512_set1_epi32 (0x3f000000)));

            const __mmask16 low = _mm512_cmp_ps_mask (m, _mm512_set1_ps (sqrtHalf), _CMP_LT_OQ);
            e = _mm512_mask_sub_ps (e, low, e, one);
            m = _mm512_mask_add_ps (m, low, m, m);

            m = _mm512_sub_ps (m, one);
            const __m512 z = _mm512_mul_ps (m, m);
            __m512 y = _mm512_set1_ps (logTerms[0]);

            for (int i = 1; i < 9; ++i)
                y = _mm512_add_ps (_mm512_mul_ps (y, m), _mm512_set1_ps (logTerms[i]));

            y = _mm512_mul_ps (_mm512_mul_ps (y, m), z);
            y = _mm512_add_ps (y, _mm512_mul_ps (e, _mm512_set1_ps (ln2Low)));
            y = _mm512_sub_ps (y, _mm512_mul_ps (_mm512_set1_ps (0.5f), z));
            const __m512 ln = _mm512_add_ps (_mm512_add_ps (m, y), _mm512_mul_ps (e, _mm512_set1_ps (ln2High)));

            const __m512 t = _mm512_mul_ps (p, ln);
            const __m512i whole = _mm512_cvttps_epi32 (_mm512_add_ps (_mm512_mul_ps (t, _mm512_set1_ps (log2e)), _mm512_set1_ps (roundBias)));
            const __m512 n = _mm512_sub_ps (_mm512_cvtepi32_ps (whole), _mm512_set1_ps (bias));
            __m512 r = _mm512_sub_ps (t, _mm512_mul_ps (n, _mm512_set1_ps (ln2High)));
            r = _mm512_sub_ps (r, _mm512_mul_ps (n, _mm512_set1_ps (ln2Low)));
            __m512 q = _mm512_set1_ps (expTerms[0]);

            for (int i = 1; i < 6; ++i)
                q = _mm512_add_ps (_mm512_mul_ps (q, r), _mm512_set1_ps (expTerms[i]));

            q = _mm512_add_ps (_mm512_add_ps (_mm512_mul_ps (q, _mm512_mul_ps (r, r)), r), one);
            const __m512i scale = _mm512_slli_epi32 (_mm512_add_epi32 (_mm512_cvttps_epi32 (n), _mm512_set1_epi32 (127)), 23);
            return _mm512_mul_ps (q, _mm512_castsi512_ps (scale));
        }

        // The gains of levels[0 .. n) sixteen at a time; returns the first one left.
        __attribute__ ((target ("avx512f"))) int raiseSixteen (float* levels, int n, float power) noexcept
        {
            const __m512 p = _mm512_set1_ps (power);
            int i = 0;

            for (; i + 16 <= n; i += 16)
                _mm512_storeu_ps (levels + i, raise (_mm512_loadu_ps (levels + i), p));

            return i;
        }
       #endif
    }
}

EffectsNGProcessor::EffectsNGProcessor (std::shared_ptr<SoundSettings> settings)
    : AmpSimWrapperBase (std::move (settings))
{
}

EffectsNGProcessor::~EffectsNGProcessor() = default;

void EffectsNGProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    prepareWorkBuffer (maximumExpectedSamplesPerBlock);
    preparePathSwitch (sampleRate, maximumExpectedSamplesPerBlock);

    envelope = 0.0;
    const auto fs = (double) (int) sampleRate;
    attack = std::exp (-1.0 / (fs * 0.001));
    release = std::exp (-1.0 / (fs * 0.05));
}

void EffectsNGProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto threshold = thresholdValue.read();
    ratio = (double) (threshold * 4.0f + 1.0f);

    // The gain in dB is (1 - 1 / ratio) times the envelope in dB: envelope^power.
    const auto power = (float) (1.0 - 1.0 / ratio);

    runInPath (buffer, [&] { processThroughWorkBuffer (buffer, [this, power] (double* samples, int frames, int channels)
    {
        // At or below the floor, at an envelope of exactly 0 and at an infinite or NaN one, the
        // sample passes unchanged: those envelopes are replaced by 1, whose gain is exactly 1.
        const int count = frames * channels;
        alignas (16) float levels[runLength];

        for (int start = 0; start < count; start += runLength)
        {
            const int n = std::min (runLength, count - start);
            double* x = samples + start;

            // The envelope is the only recursion: run it first, the gains after.
            double e = envelope;

            for (int i = 0; i < n; ++i)
            {
                const double level = std::abs (x[i] * envelopeGain);
                const double c = level > e ? attack : release;
                e = c * e + (1.0 - c) * level;
                levels[i] = (e > floorEnvelope && e <= DBL_MAX) ? (float) std::min (e, (double) FLT_MAX) : 1.0f;
            }

            envelope = e;

            // At ratio 1 every gain is exactly 1.
            if (power == 0.0f)
                continue;

            int i = 0;

           #if TORVO_AVX_DISPATCH
            if (TorvoSimd::hasAvx512)
                i = Power::raiseSixteen (levels, n, power);
           #endif

           #if TORVO_SSE2
            const __m128 p = _mm_set1_ps (power);

            for (; i + 4 <= n; i += 4)
                _mm_store_ps (levels + i, Power::raise (_mm_load_ps (levels + i), p));
           #endif

            for (; i < n; ++i)
                levels[i] = Power::raise (levels[i], power);

            for (i = 0; i < n; ++i)
                x[i] *= (double) levels[i];
        }
    }); });
}

void EffectsNGProcessor::setSoundSettings (std::shared_ptr<SoundSettings> settings)
{
    TorvoAudioProcessorBase::setSoundSettings (std::move (settings));
}
