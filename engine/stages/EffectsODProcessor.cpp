#include "EffectsODProcessor.h"

#include <algorithm>

namespace
{
    double fourthPower (float knob) noexcept
    {
        const auto drive = (double) knob;
        return drive * drive * drive * drive;
    }
}


EffectsODProcessor::EffectsODProcessor (std::shared_ptr<SoundSettings> settings)
    : AmpSimWrapperBase (std::move (settings))
{
}

EffectsODProcessor::~EffectsODProcessor() = default;

const juce::String EffectsODProcessor::getName() const
{
    return "Effects_OD";
}

void EffectsODProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    prepareWorkBuffer (maximumExpectedSamplesPerBlock);
    preparePathSwitch (sampleRate, maximumExpectedSamplesPerBlock);

    // The drive moves as its fourth power, the amount the model takes, so that it moves evenly,
    // at the usual pace.
    driveValue.prepare (sampleRate, (float) fourthPower (driveValue.read()));
    toneValue.prepare (sampleRate);
    levelValue.prepare (sampleRate);

    model.setSampleRate ((int) sampleRate);
    model.fixedFilterRate = ts9::fixedFilterRateFor ((int) sampleRate);
    model.update();
    model.setNumChannels (getTotalNumInputChannels());
    model.prepareRun (maximumExpectedSamplesPerBlock);
}

void EffectsODProcessor::setKnobs (double drive4, float tone, float level) noexcept
{
    model.tone = (double) tone;
    model.level = (double) (level / 10.0f);
    model.driveAmount = drive4;
    model.preGain = 112.20184543018587 * drive4 + 11.220184543019098;
    model.lowPassFrequency = 20000.0 - 12000.0 * drive4;
    model.updateDriveLowPass();
}

void EffectsODProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto drive4 = fourthPower (driveValue.read());
    driveValue.beginBlock ((float) drive4);
    toneValue.beginBlock();
    levelValue.beginBlock();

    runInPath (buffer, [&]
    {
        if (! driveValue.isRamping() && ! toneValue.isRamping() && ! levelValue.isRamping())
        {
            setKnobs (drive4, toneValue.getTarget(), levelValue.getTarget());
            processThroughWorkBuffer (buffer, [this] (double* samples, int frames, int) { model.run (samples, frames); });
            return;
        }

        // While a knob moves, the model's settings step every few samples.
        static constexpr int piece = 2;

        processThroughWorkBuffer (buffer, [this] (double* samples, int frames, int)
        {
            for (int start = 0; start < frames; start += piece)
            {
                const auto count = std::min (piece, frames - start);
                setKnobs ((double) driveValue.skip (count), toneValue.skip (count), levelValue.skip (count));
                model.run (samples + start, count);
            }
        });
    });

    // Out of the path the knobs still move on.
    if (isOutOfPath())
        for (auto* knob : { &driveValue, &toneValue, &levelValue })
            knob->skip (buffer.getNumSamples());
}

void EffectsODProcessor::reset() {}

void EffectsODProcessor::setSoundSettings (std::shared_ptr<SoundSettings> settings)
{
    TorvoAudioProcessorBase::setSoundSettings (std::move (settings));
}
