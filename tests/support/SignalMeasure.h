#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Level and tone of a mono signal, comparable between sample rates.
struct SignalMeasure
{
    // Centre frequencies of the octave bands that tone comparisons use (guitar range).
    static const std::vector<double>& octaveCentres();

    // Mean square of each octave band in dB (Hann-windowed averaged spectrum, about 3 Hz resolution
    // at any rate), over samples [start, start + numSamples) of channel 0.
    static std::vector<double> octaveLevels (const juce::AudioBuffer<float>& signal, int start, int numSamples,
                                             double sampleRate);

    // RMS in dB of channel 0 over [start, start + numSamples).
    static double rmsDecibels (const juce::AudioBuffer<float>& signal, int start, int numSamples);

    // Largest absolute value in dB over every channel.
    static double peakDecibels (const juce::AudioBuffer<float>& signal);

    // Channel 0 resampled by a windowed sinc (the same signal at another rate).
    static juce::AudioBuffer<float> resampled (const juce::AudioBuffer<float>& signal, double fromRate, double toRate);

    // The plucked-string guitar signal made at 48000 Hz and resampled to the rate, so that every rate
    // hears the same performance.
    static juce::AudioBuffer<float> guitarAt (double sampleRate, float peakDecibels = -12.0f);
};
