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

    // Third-octave centres from 80 Hz to 8 kHz, and the mean square of each of those bands in dB
    // (on the signal resampled to 48000 Hz, the same bins at every rate).
    static const std::vector<double>& thirdOctaveCentres();
    static std::vector<double> thirdOctaveLevels (const juce::AudioBuffer<float>& signal, int start, int numSamples,
                                                  double sampleRate);

    // Mean square in dB of each band [centre / edge, centre x edge).
    static std::vector<double> bandLevels (const juce::AudioBuffer<float>& signal, int start, int numSamples,
                                           double sampleRate, const std::vector<double>& centres, double edge);

    // RMS in dB of channel 0 over [start, start + numSamples).
    static double rmsDecibels (const juce::AudioBuffer<float>& signal, int start, int numSamples);

    // True when the first numSamples of every channel (all of them when negative) are finite.
    static bool allFinite (const juce::AudioBuffer<float>& signal, int numSamples = -1);

    // Largest absolute value in dB over every channel.
    static double peakDecibels (const juce::AudioBuffer<float>& signal);

    // Channel 0 resampled by a windowed sinc (the same signal at another rate).
    static juce::AudioBuffer<float> resampled (const juce::AudioBuffer<float>& signal, double fromRate, double toRate);

    // The plucked-string guitar signal made at 48000 Hz and resampled to the rate, so that every rate
    // hears the same performance.
    static juce::AudioBuffer<float> guitarAt (double sampleRate, float peakDecibels = -12.0f);
};
