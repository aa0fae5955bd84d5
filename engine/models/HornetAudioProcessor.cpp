/*
 * Runs a derived model's process on a block and blends the result with the dry signal by mix,
 * either directly or between zero-order-hold upsampling and anti-alias low-passes at factor times
 * the base rate. prepareRun sizes the scratch vectors upsampled and dry. Their size bounds the
 * chunk length in run(), so run itself never grows them. setOversamplingFactor redesigns both
 * filters and their pipeline copies before update(), and resetFilters clears both filters and
 * designs them again. Mono blocks at mix 1 first offer processOversampled a fused per-sample run;
 * a false return falls back to separate passes.
 */
#include "HornetAudioProcessor.h"

#include <algorithm>

namespace
{
    constexpr int defaultRunFrames = 2048;
    constexpr double stopBandDb = 9.0;
}

HornetAudioProcessor::HornetAudioProcessor()
{
    // Sizes the scratch buffers for factor 1 and one channel, so run() has a nonzero chunk before
    // prepareRun is called.
    prepareRun (defaultRunFrames);
}

HornetAudioProcessor::~HornetAudioProcessor() = default;

void HornetAudioProcessor::setOversamplingFactor (int n)
{
    // A factor of 0 or below becomes 1, which run() treats as no oversampling; both the redesign
    // and update() see the new factor.
    factor = std::max (1, n);
    designFilters();
    update();
}

void HornetAudioProcessor::setMix (double newMix)                { mix = newMix; }
void HornetAudioProcessor::setSampleRate (int newSampleRate)     { sampleRate = newSampleRate; }
// Stored as a double; run() and prepareRun truncate it to int and treat anything below 1 as one
// channel.
void HornetAudioProcessor::setNumChannels (int newNumChannels)   { numChannels = (double) newNumChannels; }

void HornetAudioProcessor::resetFilters()
{
    upFilter.reset();
    downFilter.reset();
    upPipeline.reset();
    downPipeline.reset();
    // designFilters puts the coefficients back into the filters and copies them into the freshly
    // reset pipelines.
    designFilters();
}

void HornetAudioProcessor::designFilters() noexcept
{
    // The base Nyquist frequency as a fraction of the oversampled rate.
    const double cutoff = (double) sampleRate * 0.5 / ((double) sampleRate * (double) factor);
    // The rate cancels, so the cutoff is 0.5 / factor: 0.5 at factor 1, 0.125 at factor 4.
    upFilter.setup (6, 1.0, cutoff, stopBandDb);
    downFilter.setup (6, 1.0, cutoff, stopBandDb);
    // The pipelines copy their sections from the filters, so this must follow the setup calls or
    // the pipelines would keep the old coefficients.
    upPipeline.setSections (upFilter);
    downPipeline.setSections (downFilter);
}

void HornetAudioProcessor::prepareRun (int maximumFrames)
{
    // One slot per oversampled value of a full block: 512 frames at factor 4 with two channels
    // give 4096 values. Each term is clamped to at least 1, so the size is never zero.
    const auto values = (size_t) std::max (1, maximumFrames) * (size_t) std::max (1, factor)
                      * (size_t) std::max (1, (int) numChannels);

    // Only a changed size reallocates; both vectors share one size so dry can hold a copy of
    // anything upsampled holds.
    if (upsampled.size() != values)
    {
        upsampled.assign (values, 0.0);
        dry.assign (values, 0.0);
    }
}

void HornetAudioProcessor::run (double* samples, int frames) noexcept
{
    const int channels = std::max (1, (int) numChannels);
    const int perFrame = (factor < 2 ? 1 : factor) * channels;
    // chunk is the number of base frames whose values fit in dry: 4096 values at factor 4 and two
    // channels give 512 frames, and longer blocks run in slices of that length.
    const int chunk = std::max (1, (int) (dry.size() / (size_t) perFrame));

    for (int start = 0; start < frames; start += chunk)
    {
        const int n = std::min (chunk, frames - start);
        // Interleaved data advances by channels values per frame.
        double* block = samples + (size_t) start * (size_t) channels;

        if (factor < 2)
            runDirect (block, n, channels);
        else
            runOversampled (block, n, channels);
    }
}

void HornetAudioProcessor::runDirect (double* samples, int frames, int channels) noexcept
{
    const int count = frames * channels;

    // With the whole signal processed (mix 1) the blend leaves the processed samples as they are.
    if (mix == 1.0)
    {
        process (samples, frames);
        return;
    }

    // The input is saved before process overwrites it in place; dry holds count values because run
    // limits each chunk to dry.size() / channels frames.
    std::copy (samples, samples + count, dry.begin());
    process (samples, frames);
    blendWithDry (samples, count);
}

void HornetAudioProcessor::blendWithDry (double* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        samples[i] = samples[i] * mix + dry[(size_t) i] * (1.0 - mix);
}

void HornetAudioProcessor::runOversampled (double* samples, int frames, int channels) noexcept
{
    const int f = factor;
    const int upFrames = f * frames;
    double* up = upsampled.data();

    // Only mono blocks use the pipelines; any other channel count takes the interleaved path.
    if (channels != 1)
    {
        runOversampledInterleaved (samples, frames, channels);
        return;
    }

    if (mix == 1.0)
    {
        // fused works on copies of the pipeline states; end() writes them back only when the model
        // accepts the fused run.
        OversampledRun fused (upPipeline, downPipeline, samples, frames, f, up);

        if (processOversampled (fused))
        {
            fused.end (upPipeline, downPipeline);
            return;
        }
    }

    // Zero-order hold and the up-sampling filter in one pass.
    upPipeline.processHeld (samples, frames, f, up);

    if (mix == 1.0)
    {
        process (up, upFrames);
    }
    else
    {
        // The dry copy is taken at the oversampled rate, so the blend happens before the
        // down-sampling filter.
        std::copy (up, up + upFrames, dry.begin());
        process (up, upFrames);
        blendWithDry (up, upFrames);
    }

    // The down-sampling filter keeps only the first sample of each group.
    downPipeline.processDecimating (up, upFrames, f, samples);
}

bool HornetAudioProcessor::processOversampled (OversampledRun&) noexcept
{
    // No fused loop by default, so runOversampled uses the separate passes.
    return false;
}

void HornetAudioProcessor::runOversampledInterleaved (double* samples, int frames, int channels) noexcept
{
    const int f = factor;
    const int upFrames = f * frames;
    double* up = upsampled.data();

    if (channels == 2)
    {
        // Each frame is repeated factor times with both channels together, keeping up interleaved:
        // at factor 2 frame i fills slots 4i to 4i + 3.
        for (int i = 0; i < frames; ++i)
            for (int k = 0; k < f; ++k)
            {
                up[(i * f + k) * 2] = samples[i * 2];
                up[(i * f + k) * 2 + 1] = samples[i * 2 + 1];
            }
    }
    else
    {
        // Other channel counts hold only the first channel's value, packed factor values per
        // frame.
        for (int i = 0; i < frames; ++i)
            std::fill_n (up + i * f, f, samples[i * channels]);
    }

    double* mono[] = { up };
    upFilter.process (upFrames, mono);

    // The blend covers upFrames times channels values, matching the dry copy.
    const int count = upFrames * channels;
    std::copy (up, up + count, dry.begin());

    process (up, upFrames);
    blendWithDry (up, count);

    downFilter.process (upFrames, mono);

    if (channels == 2)
    {
        // Keeps the first of each factor copies: at factor 2 frame j reads slots 4j and 4j + 1.
        for (int j = 0; j < frames; ++j)
        {
            samples[j * 2] = up[j * f * 2];
            samples[j * 2 + 1] = up[j * f * 2 + 1];
        }
    }
    else
    {
        for (int j = 0; j < frames; ++j)
            samples[j * channels] = up[j * f];
    }
}
