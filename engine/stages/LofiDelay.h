#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

// The lo-fi delay run after the amp graph. (Interface only; the echo path is still to come.)
class LofiDelay
{
public:
    LofiDelay() = default;

    void prepare (double newSampleRate, int blockSize);
    void process (juce::AudioBuffer<float>& block);
    void stop();

    const std::atomic<float>* timeValue = nullptr;
    const std::atomic<float>* feedbackValue = nullptr;
    const std::atomic<float>* mixValue = nullptr;

private:
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LofiDelay)
};
