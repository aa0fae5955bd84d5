#include "IRProcessor.h"

#include "../EmbeddedResources.h"

IRProcessor::IRProcessor (std::shared_ptr<SoundSettings> settings, float gainToUse)
    : TorvoAudioProcessorBase (std::move (settings)),
      gain (gainToUse)
{
}

IRProcessor::~IRProcessor() = default;

const juce::String IRProcessor::getName() const
{
    return "IR";
}

void IRProcessor::loadIr()
{
    const PendingIrLoad::ScopedPosting posting (pendingLoad);
    const auto rate = sampleRate.load();

    if ((int) rate < 1)
        return;

    if (rawData != nullptr)
    {
        if (PendingIrLoad::isReadableAudio (rawData, (size_t) rawSize))
        {
            pendingLoad.postMemory (rawData, (size_t) rawSize, 0, true);
            responsePosted = true;
        }
        else
            pendingLoad.postReset();

        return;
    }

    if (irName.startsWith ("memory:"))
    {
        auto name = irName;
        int size = 0;
        const auto* data = getEmbeddedResource (name, size);

        if (data != nullptr && size > 0 && PendingIrLoad::isReadableAudio (data, (size_t) size))
        {
            pendingLoad.postMemory (data, (size_t) size, 0, true);
            responsePosted = true;
        }
        else
            pendingLoad.postReset();

        return;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (irName);

    if (! PendingIrLoad::isReadableAudio (file))
        return;

    // Five seconds at the processing rate.
    pendingLoad.postFile (file, (size_t) (rate / 0.2), prepared.load());
    responsePosted = true;
}

void IRProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = newSampleRate;

    if ((int) newSampleRate <= 0 || maximumExpectedSamplesPerBlock <= 0)
        return;

    maxBlockSize = maximumExpectedSamplesPerBlock;
    preparePathSwitch (newSampleRate, maximumExpectedSamplesPerBlock);
    gainRamp.prepare (newSampleRate, 1.0f + gain.load());

    // Nothing runs now: the response is put in place by the preparation, without a fade.
    pendingLoad.prepare (newSampleRate, maximumExpectedSamplesPerBlock, [this] { loadIr(); });
    prepared = true;
}

void IRProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (maxBlockSize <= 0 || buffer.getNumChannels() < 1)
        return;

    // Not in real time: the response posted last is taken with this block.
    pendingLoad.prepareBlock (isNonRealtime());

    // A convolution that never got a response passes the signal unchanged.
    runInPath (buffer, [&]
    {
        auto* samples = buffer.getWritePointer (0);
        convolution.process (samples, samples, buffer.getNumSamples());

        // A new gain (another amp model) glides.
        const auto target = 1.0f + gain.load (std::memory_order_relaxed);
        gainRamp.beginBlock (target);

        if (! gainRamp.isRamping())
        {
            buffer.applyGain (target);
            return;
        }

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] *= gainRamp.next();
    });
}

bool IRProcessor::isSettled() const
{
    // Out of the path the convolution does not run: a response waits there for it.
    if (isOutOfPath())
        return ! pendingLoad.isLoading();

    return ! convolution.isChanging() && ! pendingLoad.isLoading();
}

bool IRProcessor::isLoading() const
{
    return pendingLoad.isLoading();
}

void IRProcessor::reset()
{
    if (maxBlockSize > 0)
        convolution.reset();
}
