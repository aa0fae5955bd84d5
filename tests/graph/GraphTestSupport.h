#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace graphtest
{
    // A mono 32-bit float WAV in memory.
    juce::MemoryBlock makeWav (const std::vector<float>& samples, double sampleRate);

    // A folder under the system temp folder, removed with the object.
    struct TempFolder
    {
        TempFolder();
        ~TempFolder();

        juce::File writeWav (const juce::String& name, const std::vector<float>& samples, double sampleRate) const;

        juce::File folder;
    };

    // The response scaled the way the convolution normalises it: by 1 / (8 x sqrt (energy)).
    std::vector<float> normalised (const std::vector<float>& response);

    // Feeds a unit impulse followed by silence through the stage, in blocks; returns the output.
    std::vector<float> impulseOutput (juce::AudioProcessor& stage, int blockSize, int length);

    // Runs silent blocks through the stage (letting it take pending responses).
    void runSilence (juce::AudioProcessor& stage, int blockSize, int numBlocks);

    // Runs silent blocks for a while, letting a wrongly queued load land before a check.
    void settle (juce::AudioProcessor& stage, int blockSize);

    // Polls, for a few seconds at most, until the stage's impulse output (after a reset) matches
    // `expected` to within `tolerance`. Convolutions take new responses on their own thread.
    bool waitForImpulseOutput (juce::AudioProcessor& stage, int blockSize, const std::vector<float>& expected,
                               float tolerance = 1.0e-4f);

    // Largest absolute difference over the length of `expected`.
    float maxDifference (const std::vector<float>& actual, const std::vector<float>& expected);

    // Gives a stage one input and one output channel and prepares it.
    void prepareStage (juce::AudioProcessor& stage, double sampleRate, int blockSize);
}
