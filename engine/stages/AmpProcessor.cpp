#include "AmpProcessor.h"

#include "InputFilterClean.h"
#include "InputFilterCrunch.h"
#include "InputFilterHighGain.h"
#include "InputFilterRudovoDiz.h"
#include "../ParameterValue.h"

#include <algorithm>

// Everything a definition sets in the tube model, computed off the audio thread.
struct AmpProcessor::Definition
{
    std::array<TubeStage::Setup, TubeAmp::maxPreampStages> preamp {};
    int preampCount = 0;
    TubeStage::Setup power {};
    std::unique_ptr<InputFilter> inputFilter;
    double presenceHz = 20000.0;
    FirstOrderFilter presence {};
    Multipliers multipliers {};
};

namespace
{
    std::unique_ptr<InputFilter> makeInputFilter (int inputType)
    {
        switch (inputType)
        {
            case 1:  return std::make_unique<InputFilterClean>();
            case 2:  return std::make_unique<InputFilterCrunch>();
            case 3:  return std::make_unique<InputFilterHighGain>();
            default: return std::make_unique<InputFilterRudovoDiz>();
        }
    }

    TubeStage::Setup makeSetup (const TubeSetting& t, int rate) noexcept
    {
        return TubeStage::makeSetup (t.tubeType, t.vPlus, t.rk, t.vk0, t.rp, t.lowPassFbk, rate);
    }
}

AmpProcessor::AmpProcessor (std::shared_ptr<SoundSettings> settings)
    : AmpSimWrapperBase (std::move (settings))
{
    if (soundSettings != nullptr)
        multipliers = { soundSettings->masterMultiplierOff, soundSettings->masterMultiplier025,
                        soundSettings->masterMultiplier050, soundSettings->masterMultiplier075,
                        soundSettings->masterMultiplier100 };
}

AmpProcessor::~AmpProcessor()
{
    delete pending.exchange (nullptr);
    releaseRetiredDefinitions();
}

const juce::String AmpProcessor::getName() const { return "Amp"; }

void AmpProcessor::reset() {}

std::uint32_t AmpProcessor::getMillisecondCounter() const { return juce::Time::getMillisecondCounter(); }

int AmpProcessor::oversamplingFactorFor (double sampleRate, int definitionFactor) noexcept
{
    const double k = sampleRate <= 48000.0 ? 1.0 : (sampleRate <= 96000.0 ? 0.5 : 0.25);
    return (int) (definitionFactor * k);
}

double AmpProcessor::masterMultiplierFor (float d, const Multipliers& m) noexcept
{
    int segment;
    float f;

    if (d < 0.25f)      { segment = 0; f = d; }
    else if (d < 0.5f)  { segment = 1; f = d - 0.25f; }
    else if (d < 0.75f) { segment = 2; f = d - 0.5f; }
    else                { segment = 3; f = d - 0.75f; }

    const float lo = m[(size_t) segment];
    const float difference = m[(size_t) segment + 1] - lo;
    return (double) lo + (double) f * (double) difference * 4.0;
}

double AmpProcessor::masterGainFor (float master, float drive, const Multipliers& m) noexcept
{
    return (double) (float) ((double) master * masterMultiplierFor (drive, m));
}

void AmpProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    const juce::ScopedLock definition (definitionLock);
    prepareWorkBuffer (blockSize);

    // Nothing runs concurrently here: a definition still waiting is taken over directly.
    takePendingDefinition();
    releaseRetiredDefinitions();

    const int definitionFactor = soundSettings != nullptr ? soundSettings->oversamplingFactor : 4;

    tubeAmp.setSampleRate ((int) sampleRate);
    tubeAmp.setOversamplingFactor (oversamplingFactorFor (sampleRate, definitionFactor));
    tubeAmp.resetFilters();
    tubeAmp.setNumChannels (1);
    tubeAmp.prepareRun (std::max (1, blockSize));
    preparedRate.store (tubeAmp.getOversampledRate());

    setSoundSettings (soundSettings);
}

std::unique_ptr<AmpProcessor::Definition> AmpProcessor::makeDefinition (const SoundSettings& s, int rate) const
{
    auto d = std::make_unique<Definition>();

    d->inputFilter = makeInputFilter (s.inputType);
    d->inputFilter->rate = rate;
    d->inputFilter->setValue ((double) s.hornetDrive);

    d->power = makeSetup (s.powerAmpTube, rate);
    d->preampCount = std::clamp (s.amountOfPreampTubes, 0, TubeAmp::maxPreampStages);

    for (int i = 0; i < d->preampCount; ++i)
        d->preamp[(size_t) i] = makeSetup (s.preAmpTubes[(size_t) i], rate);

    d->presenceHz = (1.0 - (double) s.hornetPresence) * 20000.0 + 720.0;
    d->presence.setHighPass (d->presenceHz, rate);

    d->multipliers = { s.masterMultiplierOff, s.masterMultiplier025, s.masterMultiplier050,
                       s.masterMultiplier075, s.masterMultiplier100 };
    return d;
}

void AmpProcessor::setSoundSettings (std::shared_ptr<SoundSettings> settings)
{
    const juce::ScopedLock definition (definitionLock);
    changeState.exchange (1);
    AmpSimWrapperBase::setSoundSettings (std::move (settings));

    const SoundSettings defaults;
    const SoundSettings& s = soundSettings != nullptr ? *soundSettings : defaults;

    hornetDrive = s.hornetDrive;
    hornetPresence = s.hornetPresence;

    publish (makeDefinition (s, preparedRate.load()));
}

void AmpProcessor::publish (std::unique_ptr<Definition> definition)
{
    releaseRetiredDefinitions();

    // A definition the audio thread has not taken yet is ours again and can go.
    delete pending.exchange (definition.release(), std::memory_order_acq_rel);
}

void AmpProcessor::takePendingDefinition() noexcept
{
    // Only take a definition when the one it replaces can be handed back for release.
    if (retiredFifo.getFreeSpace() < 1)
        return;

    Definition* d = pending.exchange (nullptr, std::memory_order_acq_rel);

    if (d == nullptr)
        return;

    for (int i = 0; i < d->preampCount; ++i)
        tubeAmp.preampStages[(size_t) i].applySetup (d->preamp[(size_t) i]);

    tubeAmp.preampStageCount = d->preampCount;
    tubeAmp.powerStageA.applySetup (d->power);
    tubeAmp.powerStageB.applySetup (d->power);
    d->inputFilter = tubeAmp.exchangeInputFilter (std::move (d->inputFilter));
    tubeAmp.presenceHz = d->presenceHz;
    tubeAmp.presenceFilter.copyCoefficientsFrom (d->presence);
    tubeAmp.setMix (1.0);
    tubeAmp.toneStackOn = false;
    multipliers = d->multipliers;

    const auto scope = retiredFifo.write (1);

    if (scope.blockSize1 > 0)
        retired[(size_t) scope.startIndex1] = d;
}

void AmpProcessor::releaseRetiredDefinitions()
{
    const auto scope = retiredFifo.read (retiredFifo.getNumReady());

    for (int i = 0; i < scope.blockSize1; ++i)
        delete std::exchange (retired[(size_t) (scope.startIndex1 + i)], nullptr);

    for (int i = 0; i < scope.blockSize2; ++i)
        delete std::exchange (retired[(size_t) (scope.startIndex2 + i)], nullptr);
}

void AmpProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    takePendingDefinition();

    const float master = ParameterValue::read (masterValue, ParameterValue::knobDefault, 0.5f);
    const float drive = ParameterValue::read (driveValue, ParameterValue::knobDefault, 0.5f);
    tubeAmp.masterGain = masterGainFor (master, drive, multipliers);

    processThroughWorkBuffer (buffer, [this] (double* samples, int frames, int) { tubeAmp.run (samples, frames); });

    runChangeGuard (buffer);
}

bool AmpProcessor::isSettled() const
{
    return pending.load() == nullptr && changeState.load() == 0;
}

void AmpProcessor::runChangeGuard (juce::AudioBuffer<float>& buffer) noexcept
{
    int state = changeState.load();

    if (state == 1)
    {
        buffer.clear();
        muteStartMs.store (getMillisecondCounter());
        changeState.compare_exchange_strong (state, 2);
        return;
    }

    if (state != 2)
        return;

    // Elapsed time by unsigned difference, so the counter's wrap-around does not end the mute early.
    if (getMillisecondCounter() - muteStartMs.load() < muteMs || ! changeState.compare_exchange_strong (state, 0))
    {
        buffer.clear();
        return;
    }

    if (buffer.hasBeenCleared())
        return;

    const int n = buffer.getNumSamples();
    const float step = 1.0f / (float) n;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* data = buffer.getWritePointer (c);
        float gain = 0.0f;

        for (int k = 0; k < n; ++k)
        {
            data[k] *= gain;
            gain += step;
        }
    }
}
