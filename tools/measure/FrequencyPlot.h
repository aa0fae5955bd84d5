#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

// Averaged spectra and their plot as a PNG: level in dB over a log frequency axis, 20 Hz to 20 kHz.
class FrequencyPlot
{
public:
    struct Curve
    {
        juce::String label;
        juce::Colour colour;
        std::vector<float> decibels; // at the given frequencies
    };

    // Mean power spectrum of the channels (Hann windows of 8192, half overlap), in dB, averaged over
    // +-1/12 octave around each frequency.
    static std::vector<float> averageSpectrum (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                               const std::vector<double>& frequencies);

    // Draws the curves; the top of the scale is topDecibels, the range rangeDecibels.
    static bool writePng (const juce::File& file, const juce::String& title, const std::vector<double>& frequencies,
                          const std::vector<Curve>& curves, float topDecibels, float rangeDecibels);
};
