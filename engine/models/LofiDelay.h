#pragma once

#include "dsp/PartitionedConvolution.h"
#include "../ParameterReader.h"
#include "../SmoothedReader.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

// The lo-fi delay run after the amp graph: up to one second of echo, each write into the line and
// each feedback pass coloured by a short impulse response with +4 dB of gain.
// Its reset is stop, which clears the line once while the delay is off.
class LofiDelay
{
public:
    LofiDelay();

    // Sizes the line and buffers and loads the response into both convolutions (not on the audio thread).
    void prepare (double newSampleRate, int blockSize);

    // Adds the delayed signal to the mono block in place (channel 0).
    void process (juce::AudioBuffer<float>& block);

    // Clears the line once while the delay is off.
    void stop();

    // The response both convolutions load from the next prepare on: the bytes of an audio file.
    // Empty data goes back to the embedded delay response ("torvo_delay_lofi_ir_10ms.wav").
    void setImpulseResponse (const void* fileData, size_t numBytes);

    // A bound on the echoes of a full-scale signal at these knob values: how long they stay at
    // or above `level` after the signal ends (infinite when the feedback never lets them die),
    // and the largest level the dry signal and the echoes reach together. Any thread.
    struct Tail
    {
        double seconds;
        float peak;
    };

    Tail getTail (float time, float feedback, float mix, float level) const noexcept;

    int getWritePosition() const noexcept   { return writePosition; }
    int getDelayLength() const noexcept     { return delayBuffer.getNumSamples(); }

    ParameterReader timeValue;
    ParameterReader feedbackValue;
    SmoothedReader mixValue;   // moves sample by sample; the feedback ramps over each block

private:
    void processChunk (juce::AudioBuffer<float>& block, int start, int numSamples, int blockLength,
                       float time, float feedback, float mix);
    void writeBlock (const juce::AudioBuffer<float>& source, int sourceChannel, int delayChannel,
                     int position, bool replacing, float startGain, float endGain);
    void readBlock (juce::AudioBuffer<float>& destination, int delayChannel, int destinationChannel,
                    int position, float startGain, float endGain);
    void resetConvolutions() noexcept;

    // Measures one pass through the colouring of a response at a rate, for getTail.
    void measurePass (const ImpulseResponseLoader::Response& response, double rate);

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

    // The largest gain of one pass through the colouring (the response's spectrum peak, +4 dB)
    // and the response's length, at the prepared rate (before that at 48000 Hz).
    std::atomic<float> passGain { 1.0f };
    std::atomic<double> responseSeconds { 0.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LofiDelay)
};
