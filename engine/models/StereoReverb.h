#pragma once

#include "../dsp/SimdSwitches.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The reverb after the delay: per channel eight parallel damped combs into four series all-passes,
// the right channel's lines 23 samples (at 44100 Hz) longer; damping, room size and the gains
// ramp over 10 ms. The same arithmetic as juce::Reverb, sample for sample, but the lines run with
// pointers instead of a wrapped index per sample and line (each line keeps a copy of its start
// after its end, so a run reads and writes past the end and the copy goes back after it), eight
// samples at a time with AVX where the processor has it, else four with SSE, and in stereo both
// channels' combs side by side, sixteen lanes, with AVX-512.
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

    // The widest lanes the processor runs: 16 (both channels' combs, AVX-512), 8 (AVX) or 4
    // (SSE); tests pick a narrower one. All give the same floats.
    int lanes = TorvoSimd::hasAvx512 ? 16 : TorvoSimd::hasAvx ? 8 : 4;

private:
    static constexpr int numCombs = 8, numAllPasses = 4, numChannels = 2;

    // Samples of ramped values made at a time.
    static constexpr int maxRun = 64;

    // A line of `length` samples, followed by room for a copy of its first maxRun samples.
    struct Line
    {
        std::vector<float> buffer;
        int length = 1;
        int index = 0;
        float last = 0.0f;   // a comb's damping low-pass

        void setSize (int size);
        void clear() noexcept;

        // A run of n samples from index on that passes the end reads the line's start there.
        void beforeRun (int n) noexcept;
        // The start written past the end goes back, and the index moves on by n.
        void afterRun (int n) noexcept;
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
    // The same for both channels at once.
    static int processSixteenLanes (Run<2>& run, int k) noexcept;
   #endif

    // Samples of one run: maxRun, or less where a line is shorter (a run never reads what it
    // writes itself).
    int runLimit = maxRun;

    Parameters parameters;
    float gain = 0.015f;
    Line comb[numChannels][numCombs];
    Line allPass[numChannels][numAllPasses];
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoReverb)
};
