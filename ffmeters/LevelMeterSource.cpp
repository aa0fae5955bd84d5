/*
 * Keeps per-channel peak, held maximum, overall maximum, clip flag and a windowed RMS for each
 * block the audio thread measures, for meters to read from another thread. measureBlock finds each
 * channel's peak and RMS in one pass through measureSamples, then hands them to that channel's
 * ChannelData::setLevels, which updates the hold and the RMS history. A change in channel count
 * goes through resize first, which resets every record. Getters only return records below the
 * current channel count, while the clear methods accept any index within capacity.
 */
#include "LevelMeterSource.h"

#include <algorithm>
#include <cmath>

namespace FFAU
{

void LevelMeterSource::ChannelData::reset (juce::int64 now) noexcept
{
    // Zeroes every value and empties the RMS history so that rmsSum matches the history again;
    // hold is set to now, so the held maximum has no pending hold.
    max = 0.0f;
    maxOverall = 0.0f;
    clip = false;
    rms = 0.0f;
    hold = now;
    rmsHistory.fill (0.0f);
    rmsIndex = 0;
    rmsSum = 0.0f;
}

void LevelMeterSource::ChannelData::setLevels (juce::int64 now, float newMax, float newRms,
                                               juce::int64 holdMs, int window) noexcept
{
    // Either the peak or the block RMS above full scale sets the flag. Only clearClipFlag or
    // clearAllClipFlags resets it.
    if (newMax > 1.0f || newRms > 1.0f)
        clip = true;

    if (newMax > maxOverall.load())
        maxOverall = newMax;

    // A peak at or above the held one replaces it and restarts the hold. A lower peak is ignored
    // until the hold runs out, after which max follows each new peak directly, with no decay.
    if (newMax >= max.load())
    {
        max = newMax;
        hold = now + holdMs;
    }
    else if (now > hold.load())
    {
        max = newMax;
    }

    // Running mean of the squared RMS over the last `window` blocks.
    const auto squared = newRms * newRms;
    // The oldest entry's square leaves the sum as the new one enters, so the sum covers exactly
    // the last `window` blocks. Entries at or beyond `window` in the 64-slot array are never
    // touched.
    rmsSum += squared - rmsHistory[(size_t) rmsIndex];
    rmsHistory[(size_t) rmsIndex] = squared;
    rmsIndex = (rmsIndex + 1) % window;
    // jmax keeps float rounding in the running sum from going below zero before sqrt. Example:
    // window 8 and eight blocks of RMS 0.5 give a sum of 8 × 0.25 = 2, then 2 / 8 = 0.25, and sqrt
    // gives 0.5.
    rms = std::sqrt (juce::jmax (0.0f, rmsSum) / (float) window);
}

// The peak magnitude and the RMS of n samples in one pass, with partial sums side by side (the
// compiler's vector lanes) instead of one long chain of additions.
void LevelMeterSource::measureSamples (const float* samples, int n, float& peak, float& rms) noexcept
{
    constexpr int lanes = 8;
    float peaks[lanes] {};
    double sums[lanes] {};
    int i = 0;

    // Lane k takes every sample at i + k. For n = 10 this loop covers samples 0..7 and leaves 8
    // and 9 for the tail loop.
    for (; i + lanes <= n; i += lanes)
    {
        for (int k = 0; k < lanes; ++k)
        {
            const float x = samples[i + k];
            peaks[k] = std::max (peaks[k], std::abs (x));
            // Squares are summed in double so that long blocks lose less precision.
            sums[k] += (double) x * (double) x;
        }
    }

    // The leftover samples, fewer than eight, all go into lane 0.
    for (; i < n; ++i)
    {
        peaks[0] = std::max (peaks[0], std::abs (samples[i]));
        sums[0] += (double) samples[i] * (double) samples[i];
    }

    double sum = 0.0;
    peak = 0.0f;

    for (int k = 0; k < lanes; ++k)
    {
        peak = std::max (peak, peaks[k]);
        sum += sums[k];
    }

    // n must be above zero; measureBlock only calls this when the block has samples.
    rms = (float) std::sqrt (sum / (double) n);
}

LevelMeterSource::LevelMeterSource() = default;

LevelMeterSource::~LevelMeterSource()
{
    // Invalidates any juce::WeakReference to this source before it is destroyed, so holders see
    // null instead of a dangling object.
    masterReference.clear();
}

void LevelMeterSource::resize (int channels, int window)
{
    const auto now = juce::Time::currentTimeMillis();
    const auto count = juce::jlimit (0, maxChannels, channels);
    rmsWindow = juce::jlimit (1, maxRmsWindow, window);

    // Every record is reset, up to capacity, not only the first `count`.
    for (auto& channel : levels)
        channel.reset (now);

    numChannels = count;
}

void LevelMeterSource::measureBlock (const juce::AudioBuffer<float>& buffer)
{
    const auto channels = juce::jmin (buffer.getNumChannels(), maxChannels);

    // Only a change in channel count triggers resize, and it keeps the current window. That reset
    // also clears the overall maxima and the clip flags.
    if (channels != numChannels.load())
        resize (channels, rmsWindow.load());

    const auto now = juce::Time::currentTimeMillis();
    lastMeasurement = now;

    const auto numSamples = buffer.getNumSamples();
    const auto window = rmsWindow.load();

    for (int channel = 0; channel < channels; ++channel)
    {
        float peak = 0.0f, rms = 0.0f;

        // An empty block records peak 0 and RMS 0, which still moves the RMS window on by one
        // block.
        if (numSamples > 0)
            measureSamples (buffer.getReadPointer (channel), numSamples, peak, rms);

        levels[(size_t) channel].setLevels (now, peak, rms, holdMillis.load(), window);
    }

    // Readers poll this with checkNewDataFlag and clear it with resetNewDataFlag.
    newDataFlag = true;
}

static bool isValidChannel (int channel, int count) noexcept
{
    return juce::isPositiveAndBelow (channel, count);
}

float LevelMeterSource::getRMSLevel (int channel) const noexcept
{
    return isValidChannel (channel, numChannels.load()) ? levels[(size_t) channel].rms.load() : 0.0f;
}

float LevelMeterSource::getMaxLevel (int channel) const noexcept
{
    return isValidChannel (channel, numChannels.load()) ? levels[(size_t) channel].max.load() : 0.0f;
}

float LevelMeterSource::getMaxOverallLevel (int channel) const noexcept
{
    return isValidChannel (channel, numChannels.load()) ? levels[(size_t) channel].maxOverall.load() : 0.0f;
}

bool LevelMeterSource::getClipFlag (int channel) const noexcept
{
    return isValidChannel (channel, numChannels.load()) && levels[(size_t) channel].clip.load();
}

void LevelMeterSource::clearClipFlag (int channel) noexcept
{
    // Checked against capacity, not the current count, so a record beyond the active channels can
    // also be cleared.
    if (isValidChannel (channel, maxChannels))
        levels[(size_t) channel].clip = false;
}

void LevelMeterSource::clearAllClipFlags() noexcept
{
    for (auto& channel : levels)
        channel.clip = false;
}

void LevelMeterSource::clearMaxNum (int channel) noexcept
{
    if (isValidChannel (channel, maxChannels))
        levels[(size_t) channel].maxOverall = 0.0f;
}

void LevelMeterSource::clearAllMaxNums() noexcept
{
    for (auto& channel : levels)
        channel.maxOverall = 0.0f;
}

} // namespace FFAU
