#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

// What the tests of renders share: the built render tool run on a signal, and the measures that
// compare a host's render with it.
namespace OfflineRenderCheck
{
    // The first seconds of the humbucker DI at the rate, mono.
    juce::AudioBuffer<float> guitar (double rate, double seconds);

    // A mono sine from the first sample.
    juce::AudioBuffer<float> sine (double rate, double seconds, double hz, float amplitude);

    // The signal after silentSamples of silence.
    juce::AudioBuffer<float> afterSilence (const juce::AudioBuffer<float>& signal, int silentSamples);

    // Runs the render tool at `tool` on the mono signal (written as 32-bit float WAV, so that it
    // reads the same samples) with the given arguments besides --in and --out; returns its output,
    // or an empty buffer and what went wrong.
    juce::AudioBuffer<float> renderWithTool (const juce::String& tool, const juce::AudioBuffer<float>& signal,
                                             double rate, const juce::StringArray& arguments, juce::String& error);

    // The largest difference of any sample of the first two channels over the samples both
    // buffers hold, in dBFS (-400 when none differs).
    double largestDifferenceDecibels (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

    // The first sample from `from` on at which a channel's magnitude exceeds threshold, or -1.
    int firstSampleAbove (const juce::AudioBuffer<float>& buffer, int from, float threshold);

    // The largest magnitude over [start, start + numSamples) of every channel.
    float peak (const juce::AudioBuffer<float>& buffer, int start, int numSamples);

    // A render of the first seconds of the guitar: render (signal, nonRealtime) plays it through
    // a fresh instance, for either speed. Expects sound from the first 10 ms on and no sample
    // more than -90 dB away from what the render tool gives.
    using Render = std::function<juce::AudioBuffer<float> (const juce::AudioBuffer<float>& signal, bool nonRealtime)>;
    void expectRendersAsTheToolDoes (const juce::String& tool, double rate, const Render& render);

    // An amp change at changeAt, with the guitar starting there: expects silence up to 200 ms of
    // audio after it (the fade-in starts from 0), then sound within a millisecond.
    void expectSilentFor200Ms (const juce::AudioBuffer<float>& out, int changeAt, double rate);

    const char* speedName (bool nonRealtime);
}
