#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Reproducible test signals for the voicing measurements.
struct TestSignals
{
    // Plucked strings (two strummed chords, then single notes), mono, peak scaled to peakDecibels.
    static juce::AudioBuffer<float> pluckedStrings (double sampleRate, float peakDecibels = -12.0f);

    // A hot humbucker DI, about 16 s: strummed open and barre chords, palm-muted chugs, single
    // notes and a lead phrase, through a pickup resonance near 2.8 kHz; mono, peak
    // -6 dBFS. Reproducible: the same samples on every call.
    static juce::AudioBuffer<float> humbuckerDi (double sampleRate, float peakDecibels = -6.0f);

    // Hot DIs of one way of playing each, a few seconds long, through the same pickup as
    // humbuckerDi; mono, peak scaled to peakDecibels, the same samples on every call.
    enum class Playing
    {
        openChords,     // strummed open chords, down and up
        palmMutedChugs, // palm-muted sixteenths on the low strings
        singleNoteLead  // a single-note line high on the neck with a bend and vibrato
    };

    static constexpr Playing playings[] { Playing::openChords, Playing::palmMutedChugs, Playing::singleNoteLead };

    static juce::AudioBuffer<float> playedDi (Playing playing, double sampleRate, float peakDecibels);
    static const char* describe (Playing playing);

    // Length in seconds of the chord part at the start of pluckedStrings.
    static constexpr double chordSeconds = 3.0;

    // A sum of equal sines at the given frequencies; each at amplitude (peak of one sine).
    static juce::AudioBuffer<float> tones (double sampleRate, int numSamples, const std::vector<double>& frequencies,
                                           float amplitude);
};
