#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <complex>
#include <vector>

// Measurements of impulse responses as the convolution stages hear them.
class ImpulseAnalysis
{
public:
    // In-place radix-2 FFT of a power-of-two length, double precision.
    static void fft (std::vector<std::complex<double>>& data, bool inverse);

    // The response (channel 0) as the convolution stages run it at a processing rate
    // (ImpulseResponseLoader::prepareForRate: resampled, normalised, at its 48000 Hz level).
    static juce::AudioBuffer<float> asConvolved (const juce::AudioBuffer<float>& response,
                                                 double responseRate, double processingRate);

    // Complex frequency response of a response (channel 0) at one frequency.
    static std::complex<double> responseAt (const juce::AudioBuffer<float>& response, double rate, double hz);

    // Magnitude of a response (channel 0) at one frequency, linear.
    static double magnitudeAt (const juce::AudioBuffer<float>& response, double rate, double hz);

    // Magnitude in dB, averaged over a band of log-spaced points (smooths fine ripple).
    static double bandDecibels (const juce::AudioBuffer<float>& response, double rate, double fromHz, double toHz);

    // Log-spaced frequencies from fromHz to toHz, `perOctave` points per octave.
    static std::vector<double> logFrequencies (double fromHz, double toHz, int perOctave);
};
