#pragma once

#include "TorvoAudioProcessorBase.h"

#include <algorithm>
#include <memory>

// Base of the model stages: a stage that runs its model on an interleaved double copy of the block.
class AmpSimWrapperBase : public TorvoAudioProcessorBase
{
public:
    static constexpr int initialWorkBufferSize = 16384;

    explicit AmpSimWrapperBase (std::shared_ptr<SoundSettings> settings);
    ~AmpSimWrapperBase() override;

protected:
    // Call from prepareToPlay: when blockSize x input channels exceeds 16384 doubles the work
    // buffer is replaced by one of exactly that size; otherwise it is kept.
    void prepareWorkBuffer (int blockSize);

    int getWorkBufferSize() const noexcept { return workBufferSize; }

    // Frames of numChannels interleaved channels that fit in the work buffer at once.
    int getMaxChunkFrames (int numChannels) const noexcept { return workBufferSize / std::max (1, numChannels); }

    // Frame i of channel c of the block (from startSample) becomes workBuffer[i * numChannels + c].
    void readIntoWorkBuffer (const juce::AudioBuffer<float>& buffer, int startSample, int numFrames) noexcept;

    // The reverse: every work-buffer value goes back to its channel and sample as float.
    void writeFromWorkBuffer (juce::AudioBuffer<float>& buffer, int startSample, int numFrames) const noexcept;

    // Runs the block through the work buffer in chunks that fit it, so a block larger than the
    // prepared size is processed safely. processChunk (double* interleaved, int frames, int channels).
    template <typename ProcessChunk>
    void processThroughWorkBuffer (juce::AudioBuffer<float>& buffer, ProcessChunk&& processChunk)
    {
        const int numChannels = buffer.getNumChannels();
        const int numSamples = buffer.getNumSamples();
        const int chunk = getMaxChunkFrames (numChannels);

        if (numChannels <= 0 || chunk <= 0)
            return;

        for (int start = 0; start < numSamples; start += chunk)
        {
            const int frames = std::min (chunk, numSamples - start);
            readIntoWorkBuffer (buffer, start, frames);
            processChunk (workBuffer.get(), frames, numChannels);
            writeFromWorkBuffer (buffer, start, frames);
        }
    }

    std::unique_ptr<double[]> workBuffer;
    int workBufferSize = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpSimWrapperBase)
};
