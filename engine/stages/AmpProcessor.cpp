/*
 * Runs the tube model as the amp stage and changes its settings without audible jumps.
 * makeDefinition computes everything a sound setting sets, off the audio thread, and publish hands
 * it over through the atomic pending pointer. Each processBlock takes it, runs the model with a
 * master gain from the master and drive values, then runChangeGuard fades the old sound out,
 * applies a waiting definition, mutes and fades back in. Used definitions return through
 * retiredFifo and are deleted by releaseRetiredDefinitions on the calling side. definitionLock
 * keeps prepareToPlay and setSoundSettings apart.
 */
#include "AmpProcessor.h"

#include "models/InputFilterClean.h"
#include "models/InputFilterCrunch.h"
#include "models/InputFilterHighGain.h"
#include "models/InputFilterRudovoDiz.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Everything a definition sets in the tube model, computed off the audio thread.
struct AmpProcessor::Definition
{
    // Compared with appliedVoicing to decide whether a new definition changes the sound.
    Voicing voicing;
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
    // Types 1 to 3 pick their filters; any other value, 0 included, gives the RudovoDiz filter.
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

    bool sameTube (const TubeSetting& a, const TubeSetting& b) noexcept
    {
        return a.vPlus == b.vPlus && a.rk == b.rk && a.vk0 == b.vk0 && a.rp == b.rp
            && a.lowPassFbk == b.lowPassFbk && a.tubeType == b.tubeType;
    }
}

// All maxPreampStages entries are compared; makeDefinition leaves those past preampCount at their
// defaults, so unused entries match. The rate is part of it, so a new rate counts as a change.
bool AmpProcessor::Voicing::operator== (const Voicing& other) const noexcept
{
    return inputType == other.inputType && preampCount == other.preampCount
        && std::equal (preamp.begin(), preamp.end(), other.preamp.begin(), sameTube)
        && sameTube (power, other.power) && hornetDrive == other.hornetDrive
        && hornetPresence == other.hornetPresence && multipliers == other.multipliers && rate == other.rate;
}

AmpProcessor::AmpProcessor (std::shared_ptr<SoundSettings> settings)
    : AmpSimWrapperBase (std::move (settings))
{
    if (soundSettings != nullptr)
        multipliers = { soundSettings->masterMultiplierOff, soundSettings->masterMultiplier025,
                        soundSettings->masterMultiplier050, soundSettings->masterMultiplier075,
                        soundSettings->masterMultiplier100 };
}

// Frees the untaken, the waiting and the retired definitions.
AmpProcessor::~AmpProcessor()
{
    delete pending.exchange (nullptr);
    delete std::exchange (waiting, nullptr);
    releaseRetiredDefinitions();
}

const juce::String AmpProcessor::getName() const { return "Amp"; }

void AmpProcessor::reset() {}

// Definition factor 4 gives 4 up to 48 kHz, 2 up to 96 kHz and 1 above; the product truncates, so
// factor 3 at 96 kHz gives 1.
int AmpProcessor::oversamplingFactorFor (double sampleRate, int definitionFactor) noexcept
{
    const double k = sampleRate <= 48000.0 ? 1.0 : (sampleRate <= 96000.0 ? 0.5 : 0.25);
    return (int) (definitionFactor * k);
}

// Linear between the five multipliers over four quarters of drive: d = 0.6 gives segment 2, f =
// 0.1 and m[2] + 0.4 (m[3] - m[2]); d = 1 gives m[4].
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
    // The product is rounded to float precision before widening back to double.
    return (double) (float) ((double) master * masterMultiplierFor (drive, m));
}

void AmpProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    const juce::ScopedLock definition (definitionLock);
    prepareWorkBuffer (blockSize);

    // Nothing runs concurrently here: a definition still waiting is made again for the new rate.
    delete pending.exchange (nullptr);
    delete std::exchange (waiting, nullptr);
    releaseRetiredDefinitions();

    // Without settings the definition's factor is 4.
    const int definitionFactor = soundSettings != nullptr ? soundSettings->oversamplingFactor : 4;

    tubeAmp.setSampleRate ((int) sampleRate);
    tubeAmp.setOversamplingFactor (oversamplingFactorFor (sampleRate, definitionFactor));
    tubeAmp.resetFilters();
    tubeAmp.setNumChannels (1);
    tubeAmp.prepareRun (std::max (1, blockSize));
    // The oversampled rate every later definition is computed for; setSoundSettings reads it.
    preparedRate.store (tubeAmp.getOversampledRate());

    const SoundSettings defaults;
    const SoundSettings& s = soundSettings != nullptr ? *soundSettings : defaults;
    hornetDrive = s.hornetDrive;
    hornetPresence = s.hornetPresence;
    // Applied directly, not published, since no block runs while preparing.
    apply (*makeDefinition (s, preparedRate.load()));

    // Playback starts here: from rest, at once, with no change to hide.
    tubeAmp.settle();
    changeState = 0;
    masterValue.prepare (sampleRate);
    driveValue.prepare (sampleRate);
    // Mute length in samples at the host rate, for instance 960 for 20 ms at 48 kHz.
    muteSamples = std::max (0, (int) std::lround (std::max (0.0, sampleRate) * muteMs / 1000.0));
    // Fades out and in each last one prepared block.
    fadeSamples = std::max (1, blockSize);
}

std::unique_ptr<AmpProcessor::Definition> AmpProcessor::makeDefinition (const SoundSettings& s, int rate) const
{
    auto d = std::make_unique<Definition>();
    auto& v = d->voicing;
    v.inputType = s.inputType;
    v.preampCount = std::clamp (s.amountOfPreampTubes, 0, TubeAmp::maxPreampStages);
    // Only the used stages are copied; the rest keep defaults so Voicing comparisons stay
    // consistent.
    std::copy (s.preAmpTubes.begin(), s.preAmpTubes.begin() + v.preampCount, v.preamp.begin());
    v.power = s.powerAmpTube;
    v.hornetDrive = s.hornetDrive;
    v.hornetPresence = s.hornetPresence;
    v.multipliers = { s.masterMultiplierOff, s.masterMultiplier025, s.masterMultiplier050,
                      s.masterMultiplier075, s.masterMultiplier100 };
    v.rate = rate;

    d->inputFilter = makeInputFilter (s.inputType);
    d->inputFilter->rate = rate;
    d->inputFilter->setValue ((double) s.hornetDrive);

    d->power = makeSetup (s.powerAmpTube, rate);
    d->preampCount = v.preampCount;

    for (int i = 0; i < d->preampCount; ++i)
        d->preamp[(size_t) i] = makeSetup (s.preAmpTubes[(size_t) i], rate);

    // Presence 0 gives a 20720 Hz high-pass, presence 1 gives 720 Hz.
    d->presenceHz = (1.0 - (double) s.hornetPresence) * 20000.0 + 720.0;
    d->presence.setHighPass (d->presenceHz, rate);

    d->multipliers = v.multipliers;
    return d;
}

void AmpProcessor::setSoundSettings (std::shared_ptr<SoundSettings> settings)
{
    const juce::ScopedLock definition (definitionLock);
    AmpSimWrapperBase::setSoundSettings (std::move (settings));

    const SoundSettings defaults;
    const SoundSettings& s = soundSettings != nullptr ? *soundSettings : defaults;

    hornetDrive = s.hornetDrive;
    hornetPresence = s.hornetPresence;

    // Only published; the next processBlock takes it.
    publish (makeDefinition (s, preparedRate.load()));
}

void AmpProcessor::publish (std::unique_ptr<Definition> definition)
{
    releaseRetiredDefinitions();

    // A definition the audio thread has not taken yet is ours again and can go.
    delete pending.exchange (definition.release(), std::memory_order_acq_rel);
}

// Runs on the audio thread as well as in prepareToPlay; the replaced input filter goes into d, so
// it is freed with the retired definition rather than here.
void AmpProcessor::apply (Definition& d) noexcept
{
    for (int i = 0; i < d.preampCount; ++i)
        tubeAmp.preampStages[(size_t) i].applySetup (d.preamp[(size_t) i]);

    tubeAmp.preampStageCount = d.preampCount;
    tubeAmp.powerStageA.applySetup (d.power);
    tubeAmp.powerStageB.applySetup (d.power);
    d.inputFilter = tubeAmp.exchangeInputFilter (std::move (d.inputFilter));
    tubeAmp.presenceHz = d.presenceHz;
    tubeAmp.presenceFilter.copyCoefficientsFrom (d.presence);
    tubeAmp.setMix (1.0);
    tubeAmp.toneStackOn = false;
    multipliers = d.multipliers;
    appliedVoicing = d.voicing;
}

void AmpProcessor::takePendingDefinition() noexcept
{
    // Only take a definition when it can be handed back for release, and none while the old
    // sound fades out for the one taken before.
    if (retiredFifo.getFreeSpace() < 1 || changeState.load() == 3)
        return;

    // Pairs with the exchange in publish so the definition's contents are visible.
    Definition* d = pending.exchange (nullptr, std::memory_order_acq_rel);

    if (d == nullptr)
        return;

    // The same values again (a restore of the same model, a cabinet change) leave the model
    // running as it is; other values change the sound, which the mute hides. While the model
    // plays, its old sound fades out first; while it is silent or fading in, the new one is
    // taken at once and the mute starts again.
    if (d->voicing != appliedVoicing)
    {
        if (changeState.load() == 0)
        {
            // The definition waits in waiting until runChangeGuard finishes the fade-out.
            waiting = d;
            fadeSamplesDone = 0;
            changeState = 3;
            return;
        }

        apply (*d);
        changeState = 1;
    }

    // A definition with an unchanged voicing is retired without being applied; the free-space
    // check above guarantees room.
    const auto scope = retiredFifo.write (1);

    if (scope.blockSize1 > 0)
        retired[(size_t) scope.startIndex1] = d;
}

// Called by runChangeGuard when the fade-out ends; the write reuses the slot checked in
// takePendingDefinition.
void AmpProcessor::applyAndRetire (Definition* d) noexcept
{
    apply (*d);

    // The free space was there when it was taken, and nothing was taken since.
    const auto scope = retiredFifo.write (1);

    if (scope.blockSize1 > 0)
        retired[(size_t) scope.startIndex1] = d;
}

void AmpProcessor::releaseRetiredDefinitions()
{
    // Deletes every retired definition, across both parts of the ring.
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

    runTubeAmp (buffer);
    runChangeGuard (buffer);
}

void AmpProcessor::runTubeAmp (juce::AudioBuffer<float>& buffer) noexcept
{
    masterValue.beginBlock();
    driveValue.beginBlock();

    // With neither value moving, one gain serves the whole block.
    if (! masterValue.isRamping() && ! driveValue.isRamping())
    {
        tubeAmp.masterGain = masterGainFor (masterValue.getTarget(), driveValue.getTarget(), multipliers);
        processThroughWorkBuffer (buffer, [this] (double* samples, int frames, int) { tubeAmp.run (samples, frames); });
        return;
    }

    // While a knob moves, the master gain steps every few samples.
    static constexpr int piece = 8;

    // Stepping every 8 samples keeps gain changes small while knobs move; the last piece may be
    // shorter.
    processThroughWorkBuffer (buffer, [this] (double* samples, int frames, int)
    {
        for (int start = 0; start < frames; start += piece)
        {
            const auto count = std::min (piece, frames - start);
            const auto master = masterValue.skip (count);
            const auto drive = driveValue.skip (count);
            tubeAmp.masterGain = masterGainFor (master, drive, multipliers);
            tubeAmp.run (samples + start, count);
        }
    });
}

bool AmpProcessor::isSettled() const
{
    return pending.load() == nullptr && changeState.load() == 0;
}

void AmpProcessor::runChangeGuard (juce::AudioBuffer<float>& buffer) noexcept
{
    // States: 0 idle, 3 fading the old sound, 1 a definition just applied, 2 muting then fading
    // in.
    int state = changeState.load();

    if (state == 0)
        return;

    const int n = buffer.getNumSamples();
    const bool cleared = buffer.hasBeenCleared();
    // A cleared buffer is left untouched, but the counters still advance, so the sequence keeps
    // its timing.
    float* const* channels = cleared ? nullptr : buffer.getArrayOfWritePointers();
    const int numChannels = channels != nullptr ? buffer.getNumChannels() : 0;
    int done = 0;

    // The old sound falls linearly to 0 over one prepared block, which may span several blocks;
    // then the definition that waited takes over and the silence starts.
    if (state == 3)
    {
        // With fadeSamples 512 and 256-sample blocks the fade-out spans two blocks, the gain
        // reaching 0 on its last sample.
        const int fading = std::min (n, fadeSamples - fadeSamplesDone);

        for (int k = 0; k < fading; ++k)
        {
            const float gain = 1.0f - (float) (fadeSamplesDone + k + 1) / (float) fadeSamples;

            for (int c = 0; c < numChannels; ++c)
                channels[c][k] *= gain;
        }

        fadeSamplesDone += fading;
        done = fading;

        if (fadeSamplesDone < fadeSamples)
            return;

        // The waiting definition takes over only once the fade has reached 0.
        applyAndRetire (std::exchange (waiting, nullptr));
        state = 1;
    }

    // The silence starts with the block that took the change.
    if (state == 1)
    {
        // A change during the mute or fade-in restarts the silence from the full length.
        muteSamplesLeft = muteSamples;
        fadeSamplesDone = 0;
        fadeGain = 0.0f;
        changeState = 2;
    }

    const int silent = std::min (muteSamplesLeft, n - done);
    muteSamplesLeft -= silent;

    // A block that is silent throughout is cleared whole.
    if (done == 0 && silent == n)
    {
        buffer.clear();
        return;
    }

    if (silent > 0)
        for (int c = 0; c < numChannels; ++c)
            std::fill (channels[c] + done, channels[c] + done + silent, 0.0f);

    // Then a linear rise from 0 over one prepared block, which may span several blocks.
    const int from = done + silent;
    // The rise starts at gain 0 and adds 1/fadeSamples per sample, carrying the gain over to the
    // next block.
    const int fading = std::min (n - from, fadeSamples - fadeSamplesDone);
    const float step = 1.0f / (float) fadeSamples;
    float gain = fadeGain;

    for (int k = from; k < from + fading; ++k)
    {
        for (int c = 0; c < numChannels; ++c)
            channels[c][k] *= gain;

        gain += step;
    }

    fadeGain = gain;
    fadeSamplesDone += fading;

    // From here isSettled is true again unless another definition is pending.
    if (fadeSamplesDone >= fadeSamples)
        changeState = 0;
}
