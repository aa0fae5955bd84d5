#pragma once

#include "../dsp/SimdSwitches.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The reverb after the delay: per channel eight parallel damped combs into four series all-passes,
// the right channel's lines 23 samples (at 44100 Hz) longer; damping, room size and the gains
// ramp over 10 ms. The same arithmetic as juce::Reverb, sample for sample, but the lines run
// between their wrap points with pointers instead of a wrapped index per sample and line, and
// eight samples at a time with AVX where the processor has it, else four with SSE.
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

    // Eight samples at a time (where the processor has AVX); tests turn it off to run the
    // four-sample form. Both give the same floats.
    bool eightLanes = TorvoSimd::hasAvx;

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

    // One run between wrap points: where each line stands, the combs' low-passes and the ramps.
    template <int channels>
    struct Run
    {
        float* const* data;
        int start, length;
        float gain;
        const float* damp;
        const float* keep;
        const float* room;
        const float* dry;
        const float* wet1;
        const float* wet2;
        float* combAt[channels][numCombs];
        float* allPassAt[channels][numAllPasses];
        alignas (32) float last[channels][numCombs];
    };

    template <int channels>
    void process (float* const* data, int numSamples) noexcept;

   #if TORVO_AVX_DISPATCH
    // The run's steps of eight samples from sample k on; returns the first sample left over.
    template <int channels>
    static int processEightLanes (Run<channels>& run, int k) noexcept;
   #endif

    // Samples until the first of the used lines wraps.
    int runUntilWrap (int channels) const noexcept;

    Parameters parameters;
    float gain = 0.015f;
    Line comb[numChannels][numCombs];
    Line allPass[numChannels][numAllPasses];
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoReverb)
};
