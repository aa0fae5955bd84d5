#pragma once

#include "dsp/PartitionedConvolution.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

// The lo-fi delay run after the amp graph: up to one second of echo, each write into the line and
// each feedback pass coloured by a short impulse response with +4 dB of gain.
class LofiDelay
{
public:
    LofiDelay() = default;

    // Sizes the line and buffers and loads the response into both convolutions (not on the audio thread).
    void prepare (double newSampleRate, int blockSize);

    // Adds the delayed signal to the mono block in place (channel 0).
    void process (juce::AudioBuffer<float>& block);

    // Clears the line once while the delay is off.
    void stop();

    // The response both convolutions load from the next prepare on: the bytes of an audio file.
    // Empty data goes back to the embedded delay response ("torvo_delay_lofi_ir_10ms.wav").
    void setImpulseResponse (const void* fileData, size_t numBytes);

    int getWritePosition() const noexcept   { return writePosition; }
    int getDelayLength() const noexcept     { return delayBuffer.getNumSamples(); }

    const std::atomic<float>* timeValue = nullptr;
    const std::atomic<float>* feedbackValue = nullptr;
    const std::atomic<float>* mixValue = nullptr;

private:
    void processChunk (juce::AudioBuffer<float>& block, int start, int numSamples, int blockLength,
                       float time, float feedback, float mix);
    void writeBlock (const juce::AudioBuffer<float>& source, int sourceChannel, int delayChannel,
                     int position, bool replacing, float startGain, float endGain);
    void readBlock (juce::AudioBuffer<float>& destination, int delayChannel, int destinationChannel,
                    int position, float startGain, float endGain);
    void resetConvolutions() noexcept;

    int writePosition = 0;
    int expectedReadPosition = -1;
    double sampleRate = 44100.0;
    int preparedBlockSize = 0;

    juce::AudioBuffer<float> delayBuffer;
    juce::AudioBuffer<float> blockBuffer;
    juce::AudioBuffer<float> scratchBuffer;

    int writeChannels = 0;
    int readChannels = 0;
    float lastFeedback = 0.0f;

    PartitionedConvolution inputConvolution;
    PartitionedConvolution feedbackConvolution;

    bool cleared = false;

    // Position the previous read continues from and the cross-fade of a block whose read position moved.
    int fadeOutPosition = -1;
    bool fadingThisBlock = false;

    juce::MemoryBlock customImpulseResponse;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LofiDelay)
};
