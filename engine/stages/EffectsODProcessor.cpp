#include "EffectsODProcessor.h"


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

    model.setSampleRate ((int) sampleRate);
    model.fixedFilterRate = ts9::fixedFilterRateFor ((int) sampleRate);
    model.update();
    model.setNumChannels (getTotalNumInputChannels());
    model.prepareRun (maximumExpectedSamplesPerBlock);
}

void EffectsODProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto drive = (double) driveValue.read();
    const auto tone = toneValue.read();
    const auto level = levelValue.read();

    const auto drive4 = drive * drive * drive * drive;
    model.tone = (double) tone;
    model.level = (double) (level / 10.0f);
    model.driveAmount = drive4;
    model.preGain = 112.20184543018587 * drive4 + 11.220184543019098;
    model.lowPassFrequency = 20000.0 - 12000.0 * drive4;
    model.updateDriveLowPass();

    processThroughWorkBuffer (buffer, [this] (double* samples, int frames, int)
    {
        model.run (samples, frames);
    });
}

void EffectsODProcessor::reset() {}

void EffectsODProcessor::setSoundSettings (std::shared_ptr<SoundSettings> settings)
{
    TorvoAudioProcessorBase::setSoundSettings (std::move (settings));
}
