#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

// Designs one impulse response from a readable description: an "Ir" element with "name",
// "rate", "frames" and child terms that add up to a magnitude curve in dB:
//   <HighPass hz order/>  <LowPass hz order/>        Butterworth-shaped slopes
//   <Bell hz db octaves/>                            Gaussian bump in log frequency (octaves = width)
//   <LowShelf hz db/>  <HighShelf hz db/>            first-order shelves
//   <Ripple seed db fromHz toHz/>                    smooth, reproducible cone-breakup ripple
// The magnitude is turned into a minimum-phase response; <Reflection ms gain/> then adds a
// delayed copy (an open back's rear wave). The result fades out over its last fifth.
class ImpulseDesigner
{
public:
    explicit ImpulseDesigner (const juce::XmlElement& irElement);

    juce::String getName() const        { return name; }
    double getSampleRate() const        { return sampleRate; }
    int getNumFrames() const            { return numFrames; }

    // The designed magnitude in dB at a frequency (before minimum phase and reflections).
    double designedDecibels (double hz) const;

    // The response, peak-scaled to 0.7 (convolution normalises it anyway).
    juce::AudioBuffer<float> design() const;

    // Writes a mono 24-bit PCM WAV file.
    static bool writeWav (const juce::AudioBuffer<float>& response, double rate, const juce::File& file);

private:
    juce::String name;
    double sampleRate = 0.0;
    int numFrames = 0;
    std::unique_ptr<juce::XmlElement> terms;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImpulseDesigner)
};
