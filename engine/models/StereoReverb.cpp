/*
 * Runs a reverb of eight damped feedback combs per channel feeding four series all-passes, on
 * stereo or mono blocks split into runs no longer than the shortest line. setSampleRate sizes the
 * lines and resets the ramps, and setParameters sets ramp targets and the input gain. For each
 * run, process steps the ramps, fills a Run of line pointers and low-pass states, and hands it to
 * the widest vector form that lanes allows, then to narrower ones, then to the scalar loop for the
 * rest. Each Line keeps a spare tail so a run can read and write straight past its end, and
 * beforeRun and afterRun must bracket every run. getTailSeconds is a static bound that uses only
 * the parameters.
 */
#include "StereoReverb.h"
#include "../dsp/SimdSwitches.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if TORVO_SSE2
 #include <xmmintrin.h>
#endif

#if TORVO_AVX_DISPATCH
 #include <immintrin.h>
#endif

namespace
{
    // Line lengths at 44100 Hz; the right channel's are longer by the spread.
    constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    // Series all-pass lengths. The shortest, scaled by the rate, can set runLimit in
    // setSampleRate.
    constexpr short allPassTunings[] = { 556, 441, 341, 225 };
    // Added to every right-channel line before scaling by the rate, like the tunings.
    constexpr int stereoSpread = 23;

    // Scales the summed input before it enters the combs. It is zero while frozen, so the combs
    // keep circulating what they hold.
    constexpr float inputGain = 0.015f;
    // Maps roomSize to comb feedback: roomSize 0.5 gives 0.5 * 0.28 + 0.7 = 0.84, and 0 to 1 spans
    // 0.7 to 0.98.
    constexpr float roomScale = 0.28f, roomOffset = 0.7f;
    // Maps damping to the comb low-pass coefficient: damping 0.5 gives 0.2 of the previous
    // low-pass output plus 0.8 of the delayed sample.
    constexpr float dampingScale = 0.4f;
    constexpr float wetScale = 3.0f, dryScale = 2.0f;
}

StereoReverb::StereoReverb()
{
    // Targets are set before setSampleRate, because the ramp reset there puts each ramp at its
    // target instead of ramping up from zero.
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void StereoReverb::setParameters (const Parameters& newParameters)
{
    const float wet = newParameters.wetLevel * wetScale;
    const bool frozen = newParameters.freezeMode >= 0.5f;

    dryGain.setTargetValue (newParameters.dryLevel * dryScale);
    // width splits the wet gain between a channel's own reverb and the other channel's: wetLevel
    // 0.33 with width 1 gives 0.99 and 0, and with width 0 gives 0.495 to each.
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParameters.width));
    // The input gain jumps rather than ramps, so entering freeze cuts the input at once.
    gain = frozen ? 0.0f : inputGain;
    parameters = newParameters;

    // Freeze gives feedback of exactly 1 and damping of 0, so the combs neither decay nor filter.
    damping.setTargetValue (frozen ? 0.0f : newParameters.damping * dampingScale);
    feedback.setTargetValue (frozen ? 1.0f : newParameters.roomSize * roomScale + roomOffset);
}

double StereoReverb::getTailSeconds (const Parameters& p, float peak, float level) noexcept
{
    // Sum of the magnitudes of both wet gains, the most one output can take from the reverb. For
    // width between -1 and 1 this is 3 * wetLevel.
    const auto wet = (double) wetScale * p.wetLevel * 0.5 * (std::abs (1.0 + p.width) + std::abs (1.0 - p.width));

    // A NaN peak fails the comparison too and returns 0.
    if (wet <= 0.0 || ! (peak > 0.0f))
        return 0.0;

    // Each comb feeds back `room` of its line: the damping low-pass in its loop passes at most all.
    const auto room = (double) p.roomSize * roomScale + roomOffset;

    // Freeze, feedback of 1 or more, or an infinite peak leave no finite decay.
    if (p.freezeMode >= 0.5f || room >= 1.0 || ! std::isfinite (peak))
        return std::numeric_limits<double>::infinity();

    // Both channels summed into the combs; a comb gives at most 1 / (1 - room) of its input, and
    // each all-pass at most 5/3 (its 1.5 z^-L - 1 over 1 - 0.5 z^-L at z^-L = -1).
    const auto start = 2.0 * peak * inputGain * numCombs / (1.0 - room) * std::pow (5.0 / 3.0, numAllPasses) * wet;

    // Even the bound starts below level, so there is nothing to wait for.
    if (start < (double) level)
        return 0.0;

    // The longest comb dies slowest, by `room` each time round; the all-passes ring out after it.
    const auto longestComb = (combTunings[numCombs - 1] + stereoSpread) / 44100.0;
    auto allPasses = 0.0;

    for (auto tuning : allPassTunings)
        allPasses += (tuning + stereoSpread) / 44100.0;

    // Rounds the longest comb needs for start to fall to level, times its period, plus one pass
    // through every all-pass. Example: roomSize 0.5, wetLevel 0.33, width 1, peak 1 and level
    // 0.001 give start about 11.46. Then ln 11458 / ln (1 / 0.84) is about 53.6 rounds of 0.0372
    // s, about 1.99 s, plus 0.0375 s, about 2.03 s. A level of 0 gives infinity.
    return longestComb * std::log (start / level) / std::log (1.0 / room) + allPasses;
}

void StereoReverb::setSampleRate (double sampleRate)
{
    jassert (sampleRate > 0);
    // The rate is truncated to whole hertz, and each length below rounds down. At 48000 Hz the
    // first left comb is 48000 * 1116 / 44100 = 1214 samples and its right partner 1239.
    const int rate = (int) sampleRate;

    for (int i = 0; i < numCombs; ++i)
    {
        comb[0][i].setSize ((rate * combTunings[i]) / 44100);
        comb[1][i].setSize ((rate * (combTunings[i] + stereoSpread)) / 44100);
    }

    for (int i = 0; i < numAllPasses; ++i)
    {
        allPass[0][i].setSize ((rate * allPassTunings[i]) / 44100);
        allPass[1][i].setSize ((rate * (allPassTunings[i] + stereoSpread)) / 44100);
    }

    // runLimit becomes the shortest line length where that is below maxRun, so a run never reaches
    // samples it wrote itself. At 8000 Hz the last all-pass is 225 * 8000 / 44100 = 40 samples, so
    // runs are 40 long; at 44100 Hz every line is longer than 64.
    runLimit = maxRun;

    for (int c = 0; c < numChannels; ++c)
    {
        for (const auto& line : comb[c])
            runLimit = std::min (runLimit, line.length);

        for (const auto& line : allPass[c])
            runLimit = std::min (runLimit, line.length);
    }

    constexpr double smoothTime = 0.01;

    // Ramps last 10 ms, 441 steps at 44100 Hz. The reset puts each ramp at its target, so a rate
    // change drops any ramp in progress.
    for (auto* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        value->reset (sampleRate, smoothTime);
}

// Zeroes the buffers and the comb low-passes but keeps line indices and ramps as they are.
void StereoReverb::reset()
{
    for (auto& channel : comb)
        for (auto& line : channel)
            line.clear();

    for (auto& channel : allPass)
        for (auto& line : channel)
            line.clear();
}

void StereoReverb::Line::setSize (int size)
{
    // A length of 0 or less, reached only at very low rates, becomes 1.
    size = std::max (1, size);

    // Reallocates only on a new length or on the first call, since the buffer starts empty while
    // length starts at 1. The maxRun extra samples hold the copy of the line's start.
    if (size != length || buffer.empty())
    {
        index = 0;
        length = size;
        buffer.assign ((size_t) (size + maxRun), 0.0f);
    }

    // Cleared in both cases, so a rate change always silences the lines.
    clear();
}

void StereoReverb::Line::clear() noexcept
{
    last = 0.0f;
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

void StereoReverb::Line::beforeRun (int n) noexcept
{
    // Samples of the run beyond the end. With length 1116, index 1100 and n 64 this gives 48, so
    // buffer[0..48) is copied to buffer[1116..1164), where the run reads the line's oldest
    // samples. n must not exceed length or maxRun.
    const int over = index + n - length;

    if (over > 0)
        std::copy (buffer.begin(), buffer.begin() + over, buffer.begin() + length);
}

void StereoReverb::Line::afterRun (int n) noexcept
{
    // Continuing the example: index becomes 1164 and wraps to 48. The 48 samples the run wrote
    // past the end go back to buffer[0..48), where the next pass reads them.
    index += n;

    if (index >= length)
    {
        index -= length;
        std::copy (buffer.begin() + length, buffer.begin() + length + index, buffer.begin());
    }
}

void StereoReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    jassert (left != nullptr && right != nullptr);
    float* const data[] = { left, right };
    process<2> (data, numSamples);
}

void StereoReverb::processMono (float* samples, int numSamples) noexcept
{
    jassert (samples != nullptr);
    // With one channel, data[channels - 1] in process is the same pointer as data[0].
    float* const data[] = { samples };
    process<1> (data, numSamples);
}

template <int channels>
void StereoReverb::process (float* const* data, int numSamples) noexcept
{
    // Per-sample ramp values for one run. keep is 1 - damp, made once here for every lane to read.
    float damp[maxRun], keep[maxRun], room[maxRun], dry[maxRun], wet1[maxRun], wet2[maxRun];

    // Ramps that stand still give their targets at every sample: made once for the block.
    const bool steady = ! damping.isSmoothing() && ! feedback.isSmoothing() && ! dryGain.isSmoothing()
                        && ! wetGain1.isSmoothing() && (channels == 1 || ! wetGain2.isSmoothing());

    if (steady)
    {
        // Only as many entries as a run can use are filled. Later runs reuse them, since nothing
        // writes them while steady.
        const int used = std::min (numSamples, (int) maxRun);
        std::fill (damp, damp + used, damping.getTargetValue());
        std::fill (keep, keep + used, 1.0f - damping.getTargetValue());
        std::fill (room, room + used, feedback.getTargetValue());
        std::fill (dry, dry + used, dryGain.getTargetValue());
        std::fill (wet1, wet1 + used, wetGain1.getTargetValue());
        std::fill (wet2, wet2 + used, wetGain2.getTargetValue());
    }

    for (int start = 0; start < numSamples;)
    {
        // A block shorter than runLimit is done in one run.
        const int n = std::min (numSamples - start, runLimit);

        for (int c = 0; c < channels; ++c)
        {
            for (auto& line : comb[c])
                line.beforeRun (n);

            for (auto& line : allPass[c])
                line.beforeRun (n);
        }

        // The ramps as juce::SmoothedValue steps them, one value per sample (the mono form
        // leaves the second wet gain where it is).
        for (int k = 0; ! steady && k < n; ++k)
        {
            damp[k] = damping.getNextValue();
            keep[k] = 1.0f - damp[k];
            room[k] = feedback.getNextValue();
            dry[k] = dryGain.getNextValue();
            wet1[k] = wetGain1.getNextValue();

            if (channels == 2)
                wet2[k] = wetGain2.getNextValue();
        }

        // The Run holds pointers to the ramp arrays. Its line pointers and low-pass states are
        // filled below, with last copied into its aligned array for the vector loads.
        Run<channels> run { data, start, n, gain, damp, keep, room, dry, wet1, wet2, {}, {}, {} };
        auto& combAt = run.combAt;
        auto& allPassAt = run.allPassAt;
        auto& last = run.last;

        for (int c = 0; c < channels; ++c)
        {
            for (int j = 0; j < numCombs; ++j)
            {
                // Each pointer already includes the line's index, so sample k of the run is
                // pointer[k], reaching into the spare tail when the run passes the end.
                combAt[c][j] = comb[c][j].buffer.data() + comb[c][j].index;
                last[c][j] = comb[c][j].last;
            }

            for (int j = 0; j < numAllPasses; ++j)
                allPassAt[c][j] = allPass[c][j].buffer.data() + allPass[c][j].index;
        }

        // Counts samples of this run done so far. Each form below starts at k and leaves it at the
        // first sample it did not do.
        int k = 0;

       #if TORVO_AVX_DISPATCH
        // The sixteen-lane form needs both channels and takes steps of eight samples, so the
        // eight-lane form after it finds fewer than eight left. In mono, or below sixteen lanes,
        // the eight-lane form does those steps.
        if constexpr (channels == 2)
            if (lanes >= 16)
                k = processSixteenLanes (run, k);

        if (lanes >= 8)
            k = processEightLanes (run, k);
       #endif

       #if TORVO_SSE2
        // Four samples at a time. A run is no longer than its shortest line, so the four values
        // read from a line were all written before this step. A comb's samples are read as one
        // vector over time and transposed, so that the damping recursion runs four combs
        // side by side; the sums, the all-passes and the mix run over time. Each lane does
        // exactly the scalar operations below.
        const __m128 tenth = _mm_set1_ps (0.1f), half = _mm_set1_ps (0.5f);
        // JUCE_UNDENORMALISE on four lanes: adding and taking away 0.1 turns values too small to
        // change 0.1 into zero.
        const auto snap = [tenth] (__m128 x) { return _mm_sub_ps (_mm_add_ps (x, tenth), tenth); };

        for (; k + 4 <= n; k += 4)
        {
            const int i = start + k;
            // Input is both channels summed, times gain, the same for both channels' combs.
            // data[channels - 1] keeps the index valid in mono.
            const __m128 in = _mm_mul_ps (channels == 2 ? _mm_add_ps (_mm_loadu_ps (data[0] + i), _mm_loadu_ps (data[channels - 1] + i))
                                                        : _mm_loadu_ps (data[0] + i),
                                          _mm_set1_ps (gain));
            // Each of the four input samples spread over all lanes, one vector per time step.
            const __m128 inAt[] = { _mm_shuffle_ps (in, in, 0x00), _mm_shuffle_ps (in, in, 0x55),
                                    _mm_shuffle_ps (in, in, 0xaa), _mm_shuffle_ps (in, in, 0xff) };
            __m128 keepAt[4], dampAt[4], roomAt[4];

            for (int t = 0; t < 4; ++t)
            {
                keepAt[t] = _mm_set1_ps (keep[k + t]);
                dampAt[t] = _mm_set1_ps (damp[k + t]);
                roomAt[t] = _mm_set1_ps (room[k + t]);
            }

            __m128 out[channels];

            for (int c = 0; c < channels; ++c)
            {
                __m128 sum = _mm_setzero_ps();

                for (int g = 0; g < numCombs; g += 4)
                {
                    // Rows are combs g to g + 3 and lanes are four consecutive samples.
                    __m128 t0 = _mm_loadu_ps (combAt[c][g] + k), t1 = _mm_loadu_ps (combAt[c][g + 1] + k);
                    __m128 t2 = _mm_loadu_ps (combAt[c][g + 2] + k), t3 = _mm_loadu_ps (combAt[c][g + 3] + k);
                    // Added comb by comb in the scalar loop's order, before the transpose, so each
                    // lane's sum is bit for bit the scalar sum.
                    sum = _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_add_ps (sum, t0), t1), t2), t3);
                    // Now t0 to t3 are time steps and lanes are combs.
                    _MM_TRANSPOSE4_PS (t0, t1, t2, t3);

                    // g is 0 or 4 and last is 32-byte aligned, so this aligned load of four states
                    // holds.
                    __m128 low = _mm_load_ps (&last[c][g]);
                    // One time step of the recursion for four combs. The comb's new input is
                    // written over the delayed sample it replaces.
                    const auto step = [&] (__m128& at, int t)
                    {
                        low = snap (_mm_add_ps (_mm_mul_ps (at, keepAt[t]), _mm_mul_ps (low, dampAt[t])));
                        at = snap (_mm_add_ps (inAt[t], _mm_mul_ps (low, roomAt[t])));
                    };
                    step (t0, 0);
                    step (t1, 1);
                    step (t2, 2);
                    step (t3, 3);

                    _mm_store_ps (&last[c][g], low);
                    // Back to one row per comb for the stores.
                    _MM_TRANSPOSE4_PS (t0, t1, t2, t3);
                    _mm_storeu_ps (combAt[c][g] + k, t0);
                    _mm_storeu_ps (combAt[c][g + 1] + k, t1);
                    _mm_storeu_ps (combAt[c][g + 2] + k, t2);
                    _mm_storeu_ps (combAt[c][g + 3] + k, t3);
                }

                for (int j = 0; j < numAllPasses; ++j)
                {
                    const __m128 delayed = _mm_loadu_ps (allPassAt[c][j] + k);
                    // The line takes sum + delayed / 2, and the all-pass passes on delayed - sum,
                    // as in the scalar loop.
                    _mm_storeu_ps (allPassAt[c][j] + k, snap (_mm_add_ps (sum, _mm_mul_ps (delayed, half))));
                    sum = _mm_sub_ps (delayed, sum);
                }

                out[c] = sum;
            }

            const __m128 w1 = _mm_loadu_ps (wet1 + k), d = _mm_loadu_ps (dry + k);

            if (channels == 2)
            {
                const __m128 w2 = _mm_loadu_ps (wet2 + k);
                const __m128 left = _mm_loadu_ps (data[0] + i), right = _mm_loadu_ps (data[channels - 1] + i);
                // Left takes its own reverb at wet1, the right reverb at wet2 and the dry input at
                // d; right is the mirror.
                _mm_storeu_ps (data[0] + i, _mm_add_ps (_mm_add_ps (_mm_mul_ps (out[0], w1), _mm_mul_ps (out[channels - 1], w2)), _mm_mul_ps (left, d)));
                _mm_storeu_ps (data[channels - 1] + i, _mm_add_ps (_mm_add_ps (_mm_mul_ps (out[channels - 1], w1), _mm_mul_ps (out[0], w2)), _mm_mul_ps (right, d)));
            }
            else
            {
                _mm_storeu_ps (data[0] + i, _mm_add_ps (_mm_mul_ps (out[0], w1), _mm_mul_ps (_mm_loadu_ps (data[0] + i), d)));
            }
        }
       #endif

        // Finishes what the vector forms left, or the whole run where none is built.
        for (; k < n; ++k)
        {
            const int i = start + k;
            // Read before the writes below at the same i, so both channels' combs see the unmixed
            // input.
            const float input = (channels == 2 ? data[0][i] + data[channels - 1][i] : data[0][i]) * gain;
            float out[channels];

            for (int c = 0; c < channels; ++c)
            {
                float sum = 0.0f;

                for (int j = 0; j < numCombs; ++j)
                {
                    // The comb's output is the value written one line length ago. It goes into the
                    // sum undamped, while its damped value feeds back.
                    const float delayed = combAt[c][j][k];
                    float low = delayed * keep[k] + last[c][j] * damp[k];
                    JUCE_UNDENORMALISE (low);
                    last[c][j] = low;
                    float fed = input + low * room[k];
                    JUCE_UNDENORMALISE (fed);
                    combAt[c][j][k] = fed;
                    sum += delayed;
                }

                for (int j = 0; j < numAllPasses; ++j)
                {
                    const float delayed = allPassAt[c][j][k];
                    float fed = sum + delayed * 0.5f;
                    JUCE_UNDENORMALISE (fed);
                    allPassAt[c][j][k] = fed;
                    sum = delayed - sum;
                }

                out[c] = sum;
            }

            if (channels == 2)
            {
                // Left is written first, but the right output reads only the right input, so the
                // order is harmless.
                data[0][i] = out[0] * wet1[k] + out[channels - 1] * wet2[k] + data[0][i] * dry[k];
                data[channels - 1][i] = out[channels - 1] * wet1[k] + out[0] * wet2[k] + data[channels - 1][i] * dry[k];
            }
            else
            {
                data[0][i] = out[0] * wet1[k] + data[0][i] * dry[k];
            }
        }

        for (int c = 0; c < channels; ++c)
        {
            for (int j = 0; j < numCombs; ++j)
            {
                auto& line = comb[c][j];
                // The low-pass state goes back to its line before the index moves, so the next run
                // starts from it.
                line.last = last[c][j];
                line.afterRun (n);
            }

            for (auto& line : allPass[c])
                line.afterRun (n);
        }

        start += n;
    }
}

#if TORVO_AVX_DISPATCH
namespace
{
    // JUCE_UNDENORMALISE on eight lanes.
    __attribute__ ((target ("avx"))) inline __m256 snap (__m256 x) noexcept
    {
        const __m256 tenth = _mm256_set1_ps (0.1f);
        return _mm256_sub_ps (_mm256_add_ps (x, tenth), tenth);
    }

    // Rows become columns: r[j] lane t goes to r[t] lane j.
    __attribute__ ((target ("avx"))) inline void transpose (__m256 (&r)[8]) noexcept
    {
        // Interleaves pairs of rows, then pairs of those pairs within each 128-bit half, then
        // joins the halves across. Applying it twice gives the rows back, which is how
        // processEightLanes undoes it.
        __m256 u[8], v[8];

        for (int j = 0; j < 8; j += 2)
        {
            u[j] = _mm256_unpacklo_ps (r[j], r[j + 1]);
            u[j + 1] = _mm256_unpackhi_ps (r[j], r[j + 1]);
        }

        for (int j = 0; j < 8; j += 4)
        {
            v[j] = _mm256_shuffle_ps (u[j], u[j + 2], 0x44);
            v[j + 1] = _mm256_shuffle_ps (u[j], u[j + 2], 0xee);
            v[j + 2] = _mm256_shuffle_ps (u[j + 1], u[j + 3], 0x44);
            v[j + 3] = _mm256_shuffle_ps (u[j + 1], u[j + 3], 0xee);
        }

        for (int j = 0; j < 4; ++j)
        {
            r[j] = _mm256_permute2f128_ps (v[j], v[j + 4], 0x20);
            r[j + 4] = _mm256_permute2f128_ps (v[j], v[j + 4], 0x31);
        }
    }
}

// The four-sample form on eight: a run is no longer than its shortest line, so the eight values
// read from a line were all written before this step. The eight combs of a channel run their
// damping recursion side by side, the sums, the all-passes and the mix over time. Each lane does
// exactly the scalar operations.
template <int channels>
__attribute__ ((target ("avx"))) int StereoReverb::processEightLanes (Run<channels>& run, int k) noexcept
{
    const __m256 half = _mm256_set1_ps (0.5f), gain = _mm256_set1_ps (run.gain);
    float* const left = run.data[0];
    // In mono both names point to the one channel.
    float* const right = run.data[channels - 1];

    for (; k + 8 <= run.length; k += 8)
    {
        const int i = run.start + k;
        const __m256 in = _mm256_mul_ps (channels == 2 ? _mm256_add_ps (_mm256_loadu_ps (left + i), _mm256_loadu_ps (right + i))
                                                       : _mm256_loadu_ps (left + i),
                                         gain);
        // Kept in memory so each sample can be broadcast for its own time step.
        alignas (32) float inAt[8];
        _mm256_store_ps (inAt, in);
        __m256 out[channels];

        for (int c = 0; c < channels; ++c)
        {
            __m256 r[8];
            __m256 sum = _mm256_setzero_ps();

            for (int j = 0; j < numCombs; ++j)
            {
                // r[j] holds comb j's eight samples. The sum adds combs in the scalar loop's
                // order.
                r[j] = _mm256_loadu_ps (run.combAt[c][j] + k);
                sum = _mm256_add_ps (sum, r[j]);
            }

            transpose (r);
            // last[c] is eight floats on a 32-byte boundary, as the aligned load needs.
            __m256 low = _mm256_load_ps (run.last[c]);

            for (int t = 0; t < 8; ++t)
            {
                low = snap (_mm256_add_ps (_mm256_mul_ps (r[t], _mm256_broadcast_ss (run.keep + k + t)),
                                           _mm256_mul_ps (low, _mm256_broadcast_ss (run.damp + k + t))));
                r[t] = snap (_mm256_add_ps (_mm256_broadcast_ss (inAt + t), _mm256_mul_ps (low, _mm256_broadcast_ss (run.room + k + t))));
            }

            _mm256_store_ps (run.last[c], low);
            // Back to one row per comb before storing into the lines.
            transpose (r);

            for (int j = 0; j < numCombs; ++j)
                _mm256_storeu_ps (run.combAt[c][j] + k, r[j]);

            for (int j = 0; j < numAllPasses; ++j)
            {
                const __m256 delayed = _mm256_loadu_ps (run.allPassAt[c][j] + k);
                _mm256_storeu_ps (run.allPassAt[c][j] + k, snap (_mm256_add_ps (sum, _mm256_mul_ps (delayed, half))));
                sum = _mm256_sub_ps (delayed, sum);
            }

            out[c] = sum;
        }

        const __m256 w1 = _mm256_loadu_ps (run.wet1 + k), d = _mm256_loadu_ps (run.dry + k);

        if (channels == 2)
        {
            const __m256 w2 = _mm256_loadu_ps (run.wet2 + k);
            const __m256 l = _mm256_loadu_ps (left + i), r = _mm256_loadu_ps (right + i);
            // Mixed as in the scalar loop: own reverb at wet1, the other channel's at wet2, dry at
            // d.
            _mm256_storeu_ps (left + i, _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (out[0], w1), _mm256_mul_ps (out[channels - 1], w2)), _mm256_mul_ps (l, d)));
            _mm256_storeu_ps (right + i, _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (out[channels - 1], w1), _mm256_mul_ps (out[0], w2)), _mm256_mul_ps (r, d)));
        }
        else
        {
            _mm256_storeu_ps (left + i, _mm256_add_ps (_mm256_mul_ps (out[0], w1), _mm256_mul_ps (_mm256_loadu_ps (left + i), d)));
        }
    }

    // The first sample of fewer than eight left, for the SSE and scalar loops.
    return k;
}
#endif


#if TORVO_AVX_DISPATCH
namespace
{
    // JUCE_UNDENORMALISE on sixteen lanes.
    __attribute__ ((target ("avx512f"))) inline __m512 snap16 (__m512 x) noexcept
    {
        const __m512 tenth = _mm512_set1_ps (0.1f);
        return _mm512_sub_ps (_mm512_add_ps (x, tenth), tenth);
    }

    // Each half transposed on its own, eight by eight: lane t of r[j]'s half goes to lane j of r[t]'s.
    __attribute__ ((target ("avx512f"))) inline void transposeHalves (__m512 (&r)[8]) noexcept
    {
        __m512 u[8], v[8];

        for (int j = 0; j < 8; j += 2)
        {
            u[j] = _mm512_unpacklo_ps (r[j], r[j + 1]);
            u[j + 1] = _mm512_unpackhi_ps (r[j], r[j + 1]);
        }

        for (int j = 0; j < 8; j += 4)
        {
            v[j] = _mm512_shuffle_ps (u[j], u[j + 2], 0x44);
            v[j + 1] = _mm512_shuffle_ps (u[j], u[j + 2], 0xee);
            v[j + 2] = _mm512_shuffle_ps (u[j + 1], u[j + 3], 0x44);
            v[j + 3] = _mm512_shuffle_ps (u[j + 1], u[j + 3], 0xee);
        }

        // In each half, the low four of a then the low four of b, or the high fours.
        const __m512i lows = _mm512_set_epi32 (27, 26, 25, 24, 11, 10, 9, 8, 19, 18, 17, 16, 3, 2, 1, 0);
        const __m512i highs = _mm512_set_epi32 (31, 30, 29, 28, 15, 14, 13, 12, 23, 22, 21, 20, 7, 6, 5, 4);

        for (int j = 0; j < 4; ++j)
        {
            r[j] = _mm512_permutex2var_ps (v[j], lows, v[j + 4]);
            r[j + 4] = _mm512_permutex2var_ps (v[j], highs, v[j + 4]);
        }
    }

    // Eight floats from low in the low half, eight from high in the high half.
    __attribute__ ((target ("avx512f"))) inline __m512 loadHalves (const float* low, const float* high) noexcept
    {
        // The low eight floats are widened, then the high eight are inserted; the casts through
        // double vectors only reinterpret bits.
        const __m512d lowHalf = _mm512_castpd256_pd512 (_mm256_castps_pd (_mm256_loadu_ps (low)));
        return _mm512_castpd_ps (_mm512_insertf64x4 (lowHalf, _mm256_castps_pd (_mm256_loadu_ps (high)), 1));
    }

    __attribute__ ((target ("avx512f"))) inline void storeHalves (float* low, float* high, __m512 v) noexcept
    {
        _mm256_storeu_ps (low, _mm512_castps512_ps256 (v));
        _mm256_storeu_ps (high, _mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (v), 1)));
    }
}

// The eight-sample form for both channels at once: the left channel's lines in the low half of
// each vector, the right's in the high half, so that the sixteen combs run their damping
// recursion side by side. Each lane does exactly the scalar operations (this file is compiled
// without contraction into fused multiply-adds, which AVX-512 would otherwise allow).
__attribute__ ((target ("avx512f"))) int StereoReverb::processSixteenLanes (Run<2>& run, int k) noexcept
{
    const __m512 half = _mm512_set1_ps (0.5f);
    const __m256 gain = _mm256_set1_ps (run.gain);
    float* const left = run.data[0];
    float* const right = run.data[1];

    // Still eight time steps per pass: the sixteen lanes are the two channels' eight combs each.
    for (; k + 8 <= run.length; k += 8)
    {
        const int i = run.start + k;
        alignas (32) float inAt[8];
        // Both channels' combs take the same input, so one eight-float array serves both halves.
        _mm256_store_ps (inAt, _mm256_mul_ps (_mm256_add_ps (_mm256_loadu_ps (left + i), _mm256_loadu_ps (right + i)), gain));

        __m512 r[8];
        __m512 sum = _mm512_setzero_ps();

        for (int j = 0; j < numCombs; ++j)
        {
            // Low half from left comb j, high half from right comb j, so sum holds the left comb
            // sum low and the right high.
            r[j] = loadHalves (run.combAt[0][j] + k, run.combAt[1][j] + k);
            sum = _mm512_add_ps (sum, r[j]);
        }

        // Each r[t] now holds time step t, left combs low and right combs high.
        transposeHalves (r);
        // last[0] and last[1] lie back to back, sixteen floats matching the halves. Only 32-byte
        // alignment is declared, so the load is unaligned.
        __m512 low = _mm512_loadu_ps (&run.last[0][0]);

        for (int t = 0; t < 8; ++t)
        {
            low = snap16 (_mm512_add_ps (_mm512_mul_ps (r[t], _mm512_set1_ps (run.keep[k + t])),
                                         _mm512_mul_ps (low, _mm512_set1_ps (run.damp[k + t]))));
            r[t] = snap16 (_mm512_add_ps (_mm512_set1_ps (inAt[t]), _mm512_mul_ps (low, _mm512_set1_ps (run.room[k + t]))));
        }

        _mm512_storeu_ps (&run.last[0][0], low);
        transposeHalves (r);

        for (int j = 0; j < numCombs; ++j)
            storeHalves (run.combAt[0][j] + k, run.combAt[1][j] + k, r[j]);

        for (int j = 0; j < numAllPasses; ++j)
        {
            // Both channels' all-pass j at once, the left line in the low half and the right in
            // the high.
            const __m512 delayed = loadHalves (run.allPassAt[0][j] + k, run.allPassAt[1][j] + k);
            storeHalves (run.allPassAt[0][j] + k, run.allPassAt[1][j] + k, snap16 (_mm512_add_ps (sum, _mm512_mul_ps (delayed, half))));
            sum = _mm512_sub_ps (delayed, sum);
        }

        // sum: the left output, then the right; crossed: the right, then the left.
        const __m512 crossed = _mm512_shuffle_f32x4 (sum, sum, 0x4e);
        // Each gain is repeated into both halves so one multiply serves both channels.
        const __m512 w1 = loadHalves (run.wet1 + k, run.wet1 + k), w2 = loadHalves (run.wet2 + k, run.wet2 + k);
        const __m512 d = loadHalves (run.dry + k, run.dry + k), dry = loadHalves (left + i, right + i);
        // Low half: left sum * wet1 + right sum * wet2 + left dry * d. The high half is the
        // mirror, stored back into the right channel.
        storeHalves (left + i, right + i, _mm512_add_ps (_mm512_add_ps (_mm512_mul_ps (sum, w1), _mm512_mul_ps (crossed, w2)), _mm512_mul_ps (dry, d)));
    }

    return k;
}
#endif
