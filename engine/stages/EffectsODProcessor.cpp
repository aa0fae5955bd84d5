#include "EffectsODProcessor.h"

#include <algorithm>

namespace
{
    double fourthPower (float knob) noexcept
    {
        const auto drive = (double) knob;
        return drive * drive * drive * drive;
    }

    // The running state and the passes of one model into another with the same fixed filters.
    void copyState (const ts9& from, ts9& to) noexcept
    {
        to.vectorPasses = from.vectorPasses;
        to.inputHighPass = from.inputHighPass;
        to.driveLowPass = from.driveLowPass;
        to.outputLowPass = from.outputLowPass;
        to.toneHighPass = from.toneHighPass;
        to.highShelf = from.highShelf;
    }

    // While a knob moves or the drive cross-fades, the models' settings step every few samples.
    constexpr int piece = 2;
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

    toneValue.prepare (sampleRate);
    levelValue.prepare (sampleRate);
    fade.prepare (sampleRate, 0.0f);
    runningDrive = fadingDrive = wantedDrive = fourthPower (driveValue.read());
    fading = false;

    for (auto& model : models)
    {
        model.setSampleRate ((int) sampleRate);
        model.fixedFilterRate = ts9::fixedFilterRateFor ((int) sampleRate);
        model.update();
        model.setNumChannels (getTotalNumInputChannels());
        model.prepareRun (maximumExpectedSamplesPerBlock);
    }
}

void EffectsODProcessor::setKnobs (ts9& model, double drive4, float tone, float level) noexcept
{
    model.tone = (double) tone;
    model.level = (double) (level / 10.0f);
    model.driveAmount = drive4;
    model.preGain = 112.20184543018587 * drive4 + 11.220184543019098;
    model.lowPassFrequency = 20000.0 - 12000.0 * drive4;
    model.updateDriveLowPass();
}

void EffectsODProcessor::startDriveFade() noexcept
{
    if (fading || wantedDrive == runningDrive)
        return;

    fade.jumpTo (0.0f);
    fade.beginBlock (1.0f);

    // Without a ramp (not prepared, or a rate of 0) the drive changes at once.
    if (! fade.isRamping())
    {
        fade.jumpTo (0.0f);
        runningDrive = wantedDrive;
        return;
    }

    copyState (models[(size_t) active], models[(size_t) (1 - active)]);
    fadingDrive = wantedDrive;
    fading = true;
}

void EffectsODProcessor::runPiece (double* samples, int count, float tone, float level) noexcept
{
    auto& running = models[(size_t) active];
    setKnobs (running, runningDrive, tone, level);

    if (! fading)
    {
        running.run (samples, count);
        return;
    }

    // The same input through the model at the new drive, blended in as the fade goes.
    double next[piece];
    std::copy (samples, samples + count, next);
    auto& incoming = models[(size_t) (1 - active)];
    setKnobs (incoming, fadingDrive, tone, level);
    running.run (samples, count);
    incoming.run (next, count);

    for (int i = 0; i < count; ++i)
    {
        const auto share = (double) fade.next();
        samples[i] = samples[i] * (1.0 - share) + next[i] * share;
    }

    if (! fade.isRamping())
    {
        active = 1 - active;
        runningDrive = fadingDrive;
        fading = false;
        fade.jumpTo (0.0f);
    }
}

void EffectsODProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    wantedDrive = fourthPower (driveValue.read());
    toneValue.beginBlock();
    levelValue.beginBlock();

    // The stage is mono; more channels would take a new drive at once.
    if (buffer.getNumChannels() != 1)
        runningDrive = wantedDrive;

    runInPath (buffer, [&]
    {
        startDriveFade();

        if (! fading && ! toneValue.isRamping() && ! levelValue.isRamping())
        {
            auto& model = models[(size_t) active];
            setKnobs (model, runningDrive, toneValue.getTarget(), levelValue.getTarget());
            processThroughWorkBuffer (buffer, [&model] (double* samples, int frames, int) { model.run (samples, frames); });
            return;
        }

        processThroughWorkBuffer (buffer, [this] (double* samples, int frames, int)
        {
            for (int start = 0; start < frames; start += piece)
            {
                // A fade that ended goes on to a drive that came meanwhile.
                startDriveFade();
                const auto count = std::min (piece, frames - start);
                runPiece (samples + start, count, toneValue.skip (count), levelValue.skip (count));
            }
        });
    });

    // Out of the path the knobs still move on; the drive is taken at once.
    if (isOutOfPath())
    {
        for (auto* knob : { &toneValue, &levelValue })
            knob->skip (buffer.getNumSamples());

        if (fading)
            active = 1 - active;

        fading = false;
        fade.jumpTo (0.0f);
        runningDrive = wantedDrive;
    }
}

void EffectsODProcessor::reset() {}

void EffectsODProcessor::setSoundSettings (std::shared_ptr<SoundSettings> settings)
{
    TorvoAudioProcessorBase::setSoundSettings (std::move (settings));
}
