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

    // How far a change at sample `at` of channel 0 clicks: the peak of the signal high-passed at
    // 6 kHz (fourth-order Butterworth) from one block before the change to 50 ms after it, in
    // dB over the larger peak of the same filtered signal in the steady stretches either side
    // (the 250 ms before that window, and 250 ms from 300 ms after the change). The signal needs
    // 600 ms after the change and 300 ms before it.
    static double clickDecibels (const juce::AudioBuffer<float>& signal, int at, double sampleRate, int blockSize = 256);

    // Channel 0 resampled by a windowed sinc (the same signal at another rate).
    static juce::AudioBuffer<float> resampled (const juce::AudioBuffer<float>& signal, double fromRate, double toRate);

    // The plucked-string guitar signal made at 48000 Hz and resampled to the rate, so that every rate
    // hears the same performance.
    static juce::AudioBuffer<float> guitarAt (double sampleRate, float peakDecibels = -12.0f);
};
