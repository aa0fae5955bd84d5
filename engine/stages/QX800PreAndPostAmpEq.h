#pragma once

#include "models/DryWetDsp.h"
#include "PendingIrLoad.h"
#include "TorvoAudioProcessorBase.h"
#include "../SmoothedReader.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

// Impulse-response EQ after the amp model, driven by "master": idle up to the knob's middle,
// above it output = (2m - 1) x 10m x conv(x) + (2 - 2m) x x, with a response per amp model.
class QX800PreAndPostAmpEq : public TorvoAudioProcessorBase
{
public:
    explicit QX800PreAndPostAmpEq (std::shared_ptr<SoundSettings> settings);
    ~QX800PreAndPostAmpEq() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    void setSoundSettings (std::shared_ptr<SoundSettings> settings) override;

    // The convolution runs only above the knob's middle, so only then can it take a new response.
    bool isSettled() const override;
    bool isLoading() const override;

    // "memory:" + the embedded response for the amp model's name, or empty for a model
    // without one.
    static juce::String getResponseName (const SoundSettings* settings);

    // Set by the graph builder before the stage first runs.
    SmoothedReader parameterValue;

private:
    PartitionedConvolution convolution;
    std::atomic<bool> prepared { false };
    DryWetDsp dryWet;

    PendingIrLoad pendingLoad { convolution };

    // Touched only where the convolution runs (audio thread, preparation).
    int maxBlockSize = 0;
    bool convolutionRan = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QX800PreAndPostAmpEq)
};
