/*
 * Keeps the interleaved double work buffer that the model stages run on. It starts as 16384 zeroed
 * doubles and grows in preparation when a block needs more. Blocks are converted into it and back
 * out, and one channel takes a plain straight copy.
 */
#include "AmpSimWrapperBase.h"

#include <limits>

AmpSimWrapperBase::AmpSimWrapperBase (std::shared_ptr<SoundSettings> settings)
    : TorvoAudioProcessorBase (std::move (settings)),
      workBuffer (new double[(size_t) initialWorkBufferSize]()),
      workBufferSize (initialWorkBufferSize)
{
}

AmpSimWrapperBase::~AmpSimWrapperBase()
{
    workBuffer.reset();
}

void AmpSimWrapperBase::prepareWorkBuffer (int blockSize)
{
    // Both factors are clamped at zero and multiplied in 64 bits, so a negative size asks for
    // nothing and the product cannot overflow int before the check; e.g. 8192 frames x 2 channels
    // = 16384 keeps the buffer, 8193 x 2 = 16386 replaces it.
    const auto needed = (juce::int64) std::max (0, blockSize) * (juce::int64) std::max (0, getTotalNumInputChannels());

    // The buffer never shrinks, and a need beyond int's range keeps the old one; chunked
    // processing then runs in pieces that fit.
    if (needed > initialWorkBufferSize && needed <= std::numeric_limits<int>::max())
    {
        workBuffer.reset (new double[(size_t) needed]());
        workBufferSize = (int) needed;
    }
}

void AmpSimWrapperBase::readIntoWorkBuffer (const juce::AudioBuffer<float>& buffer, int startSample, int numFrames) noexcept
{
    const int numChannels = buffer.getNumChannels();
    // Callers size numFrames with getMaxChunkFrames so the interleaved frames fit; checked only in
    // debug builds.
    jassert (numFrames * numChannels <= workBufferSize);

    // One channel (the graphs' case) is a plain conversion, which vectorises.
    if (numChannels == 1)
    {
        const float* in = buffer.getReadPointer (0, startSample);
        auto* work = workBuffer.get();

        for (int i = 0; i < numFrames; ++i)
            work[i] = (double) in[i];

        return;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        const float* in = buffer.getReadPointer (c, startSample);

        // Frame-major layout, e.g. with two channels frame 3 of channel 1 lands at 3 x 2 + 1 = 7.
        for (int i = 0; i < numFrames; ++i)
            workBuffer[(size_t) (i * numChannels + c)] = (double) in[i];
    }
}

void AmpSimWrapperBase::writeFromWorkBuffer (juce::AudioBuffer<float>& buffer, int startSample, int numFrames) const noexcept
{
    const int numChannels = buffer.getNumChannels();

    if (numChannels == 1)
    {
        float* out = buffer.getWritePointer (0, startSample);
        const auto* work = workBuffer.get();

        for (int i = 0; i < numFrames; ++i)
            out[i] = (float) work[i];

        return;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        float* out = buffer.getWritePointer (c, startSample);

        // Reads back exactly the layout readIntoWorkBuffer wrote, narrowing each value to float.
        for (int i = 0; i < numFrames; ++i)
            out[i] = (float) workBuffer[(size_t) (i * numChannels + c)];
    }
}
