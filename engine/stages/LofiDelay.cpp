/*
 * prepare keeps the new rate only when it and the block size are valid.
 */
#include "LofiDelay.h"

void LofiDelay::prepare (double newSampleRate, int blockSize)
{
    if (newSampleRate <= 1.0 || blockSize <= 0)
        return;

    sampleRate = newSampleRate;
}

void LofiDelay::process (juce::AudioBuffer<float>&) {}

void LofiDelay::stop() {}
