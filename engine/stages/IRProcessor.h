#pragma once

#include "PendingIrLoad.h"
#include "TorvoAudioProcessorBase.h"
#include "../SmoothedReader.h"

#include <atomic>

// Convolution stage: the block runs through one impulse response, then is scaled by 1 + gain.
// Subclasses choose the response (irName or rawData) and call loadIr.
class IRProcessor : public TorvoAudioProcessorBase
{
public:
    IRProcessor (std::shared_ptr<SoundSettings> settings, float gain);
    ~IRProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    void reset() override;

    // Hands the current response to the convolution (any thread but the audio thread).
    void loadIr();

    float getGain() const noexcept { return gain.load (std::memory_order_relaxed); }

    // True once loadIr has posted a readable response (which may still be loading).
    bool hasPostedResponse() const noexcept { return responsePosted.load(); }

    bool isSettled() const override;
    bool isLoading() const override;

protected:
    // Read once per block by the audio thread.
    std::atomic<float> gain;
    SmoothedReader gainRamp;   // 1 + gain, moved on the audio thread
    // The response to load: written and read only under a PendingIrLoad::ScopedPosting on
    // pendingLoad, since several threads may choose and post one.
    juce::String irName;
    const void* rawData = nullptr;
    int rawSize = 0;
    PartitionedConvolution convolution;
    std::atomic<bool> prepared { false };
    std::atomic<double> sampleRate { 0.0 };
    PendingIrLoad pendingLoad { convolution };

private:
    std::atomic<bool> responsePosted { false };

    // Touched only where the convolution runs (audio thread, preparation).
    int maxBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IRProcessor)
};
