#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

namespace FFAU
{

// Per-channel peak, RMS and clip records of the blocks it measures. The audio thread writes,
// a meter on the message thread reads; every shared value is atomic. Channel records have a
// fixed capacity, so measuring never allocates.
class LevelMeterSource
{
public:
    static constexpr int maxChannels = 8;
    static constexpr int defaultRmsWindow = 8;
    static constexpr int maxRmsWindow = 64;

    LevelMeterSource();
    ~LevelMeterSource();

    // Sets the number of channel records and the RMS window in blocks (both clamped to capacity).
    void resize (int numChannels, int rmsWindow);

    // Measures one block: peak and RMS per channel, held maximum, overall maximum, clip flag.
    void measureBlock (const juce::AudioBuffer<float>& buffer);

    int getNumChannels() const noexcept              { return numChannels.load(); }
    float getRMSLevel (int channel) const noexcept;
    float getMaxLevel (int channel) const noexcept;
    float getMaxOverallLevel (int channel) const noexcept;
    bool getClipFlag (int channel) const noexcept;
    void clearClipFlag (int channel) noexcept;
    void clearAllClipFlags() noexcept;
    void clearMaxNum (int channel) noexcept;
    void clearAllMaxNums() noexcept;

    void setMaxHoldMS (juce::int64 millis) noexcept  { holdMillis.store (millis); }
    juce::int64 getMaxHoldMS() const noexcept        { return holdMillis.load(); }
    juce::int64 getLastMeasurement() const noexcept  { return lastMeasurement.load(); }

    bool checkNewDataFlag() const noexcept           { return newDataFlag.load(); }
    void resetNewDataFlag() noexcept                 { newDataFlag.store (false); }

private:
    static void measureSamples (const float* samples, int n, float& peak, float& rms) noexcept;

    struct ChannelData
    {
        std::atomic<float> max { 0.0f };
        std::atomic<float> maxOverall { 0.0f };
        std::atomic<bool> clip { false };
        std::atomic<float> rms { 0.0f };
        std::atomic<juce::int64> hold { 0 };
        std::array<float, maxRmsWindow> rmsHistory {};
        int rmsIndex = 0;
        float rmsSum = 0.0f;

        void reset (juce::int64 now) noexcept;
        void setLevels (juce::int64 now, float newMax, float newRms, juce::int64 holdMs, int window) noexcept;
    };

    std::array<ChannelData, maxChannels> levels;
    std::atomic<int> numChannels { 0 };
    std::atomic<int> rmsWindow { defaultRmsWindow };
    std::atomic<juce::int64> holdMillis { 500 };
    std::atomic<juce::int64> lastMeasurement { 0 };
    std::atomic<bool> newDataFlag { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (LevelMeterSource)
    JUCE_DECLARE_NON_COPYABLE (LevelMeterSource)
};

} // namespace FFAU
