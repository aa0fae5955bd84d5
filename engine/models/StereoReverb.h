#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The reverb after the delay: per channel eight parallel damped combs into four series all-passes,
// the right channel's lines 23 samples (at 44100 Hz) longer; damping, room size and the gains
// ramp over 10 ms. The same arithmetic as juce::Reverb, sample for sample, but the lines run
// between their wrap points with pointers instead of a wrapped index per sample and line, and
// four samples at a time with SSE where it is there.
// Prepare: setSampleRate (setParameters before any block). Process: processStereo or
// processMono. Reset: reset.
class StereoReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    StereoReverb();

    const Parameters& getParameters() const noexcept   { return parameters; }
    void setParameters (const Parameters& newParameters);

    // Sizes the lines from the integer rate and clears them. Allocates: not on the audio thread.
    void setSampleRate (double sampleRate);

    // Clears every line.
    void reset();

    // A bound on how long the reverb rings at or above `level` after a signal peaking at `peak`
    // ends, at these parameters (infinite while frozen). Any thread.
    static double getTailSeconds (const Parameters& parameters, float peak, float level) noexcept;

    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;

private:
    static constexpr int numCombs = 8, numAllPasses = 4, numChannels = 2;

    // Samples of ramped values made at a time.
    static constexpr int maxRun = 64;

    struct Line
    {
        std::vector<float> buffer;
        int index = 0;
        float last = 0.0f;   // a comb's damping low-pass

        void setSize (int size);
        void clear() noexcept;
    };

    template <int channels>
    void process (float* const* data, int numSamples) noexcept;

    // Samples until the first of the used lines wraps.
    int runUntilWrap (int channels) const noexcept;

    Parameters parameters;
    float gain = 0.015f;
    Line comb[numChannels][numCombs];
    Line allPass[numChannels][numAllPasses];
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoReverb)
};
