/*
 * Runs one tone band. The band's low and high response names are taken from the definition and
 * posted to the two pending loaders. The audio thread runs the convolution on the knob's side
 * through the dry/wet blender, at one knob value or sample by sample while the knob or gains move.
 * A definition lock keeps preparation and setSoundSettings apart, and the gains reach the audio
 * thread as one atomic pair.
 */
#include "EQWithIR.h"

#include "../EmbeddedResources.h"


EQWithIR::EQWithIR (std::shared_ptr<SoundSettings> settings, int bandToUse)
    : TorvoAudioProcessorBase (std::move (settings)),
      band (bandToUse)
{
}

EQWithIR::~EQWithIR() = default;

const EqBandSetting* EQWithIR::getBandSetting (const SoundSettings& settings) const noexcept
{
    // A negative or out-of-range band gives null, which preparation and setSoundSettings both
    // treat as no band setting.
    if (band < 0 || (size_t) band >= settings.eqBands.size())
        return nullptr;

    return &settings.eqBands[(size_t) band];
}

void EQWithIR::loadBandIr (const juce::String& name, const SoundSettings* settings, PendingIrLoad& target)
{
    if (name.startsWith ("memory:"))
    {
        auto resourceName = name;
        int size = 0;
        const auto* data = getEmbeddedResource (resourceName, size);
        // With no definition, or a negative eqSampleLimit, the limit passed is 0.
        const auto limit = settings != nullptr ? juce::jmax (0, settings->eqSampleLimit) : 0;

        // Anything unreadable posts a reset rather than keeping the previous response.
        if (data != nullptr && size > 0 && PendingIrLoad::isReadableAudio (data, (size_t) size))
            target.postMemory (data, (size_t) size, (size_t) limit, true);
        else
            target.postReset();

        return;
    }

    // Relative names resolve from the working directory; an empty name gives a default File.
    const auto file = name.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (name);

    if (PendingIrLoad::isReadableAudio (file))
        target.postFile (file, 0, true);
    else
        target.postReset();
}

void EQWithIR::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock definition (definitionLock);

    // A failed mono preparation returns before maxBlockSize and prepared are set, so processBlock
    // keeps returning early.
    if (! dryWet.prepareMono (sampleRate, maximumExpectedSamplesPerBlock))
        return;

    maxBlockSize = maximumExpectedSamplesPerBlock;
    parameterValue.prepare (sampleRate);
    gainRamp.prepare (sampleRate, gains.load().gain);
    realisticGainRamp.prepare (sampleRate, gains.load().realisticGain);
    // No side has run yet, so the first block neither resets a convolution nor starts an entry.
    sideRunning = -1;

    // Holding its own reference keeps the definition alive while the load callbacks read it.
    const auto settings = soundSettings;
    const auto* setting = settings != nullptr ? getBandSetting (*settings) : nullptr;
    // Set before the loads, so any later setSoundSettings posts its responses instead of skipping
    // them.
    prepared = true;

    // Nothing runs now: each response is put in place by prepare, without a fade.
    const auto prepareBand = [&] (PendingIrLoad& pending, const juce::String* name)
    {
        // The callback posts inside prepare, so the response is in place at once; a null name
        // posts nothing.
        pending.prepare (sampleRate, maximumExpectedSamplesPerBlock, [&]
        {
            if (name != nullptr)
                loadBandIr (*name, settings.get(), pending);
        });
    };

    prepareBand (pendingLow, setting != nullptr ? &setting->lowIrFileName : nullptr);
    prepareBand (pendingHigh, setting != nullptr ? &setting->highIrFileName : nullptr);
}

void EQWithIR::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Unprepared, without a parameter or without channels, the buffer passes through unchanged.
    if (maxBlockSize <= 0 || ! parameterValue.hasParameter() || buffer.getNumChannels() < 1)
        return;

    // Not in real time: the responses posted last are taken with this block.
    const auto nonRealtime = isNonRealtime();
    // Both loaders take their posted responses, not only the side that runs.
    pendingLow.prepareBlock (nonRealtime);
    pendingHigh.prepareBlock (nonRealtime);

    parameterValue.beginBlock();
    // Acquire pairs with the release store in setSoundSettings, so both gains come from one
    // definition.
    const auto wet = gains.load (std::memory_order_acquire);
    gainRamp.beginBlock (wet.gain);
    realisticGainRamp.beginBlock (wet.realisticGain);

    // The response for the knob's side; the other keeps still, and starts from silence when it
    // takes over again (what it last heard is long gone).
    const auto convolutionFor = [this] (int side) -> PartitionedConvolution&
    {
        auto& convolution = side == 0 ? lowConvolution : highConvolution;

        if (sideRunning >= 0 && side != sideRunning)
        {
            convolution.reset();
            dryWet.startEntry();
        }

        sideRunning = side;
        return convolution;
    };

    // Steady path: one knob value for the whole block, e.g. k 0.3 with gains 6.5 and 0 gives g 6.5
    // on the low response.
    if (! parameterValue.isRamping() && ! gainRamp.isRamping() && ! realisticGainRamp.isRamping() && ! dryWet.isEntering())
    {
        const auto k = parameterValue.getTarget();
        const auto g = wet.gain + k * wet.realisticGain;
        dryWet.processAroundMiddle (buffer, k, convolutionFor (k < 0.5f ? 0 : 1), g);
        return;
    }

    // Only channel 0 is processed on the moving path.
    dryWet.processMoving (buffer.getWritePointer (0), buffer.getNumSamples(),
                          [this] (float& knob, float& wetGain)
                          {
                              knob = parameterValue.next();
                              wetGain = gainRamp.next() + knob * realisticGainRamp.next();
                          },
                          [] (float k) { return k < 0.5f ? 0 : 1; },
                          [&] (int side) { return &convolutionFor (side); });
}

bool EQWithIR::isSettled() const
{
    // Without a parameter the high side counts as running.
    const auto useLow = parameterValue.hasParameter() && parameterValue.read() < 0.5f;
    return ! (useLow ? lowConvolution : highConvolution).isChanging() && ! (useLow ? pendingLow : pendingHigh).isLoading();
}

bool EQWithIR::isLoading() const
{
    return pendingLow.isLoading() || pendingHigh.isLoading();
}

void EQWithIR::reset()
{
    dryWet.reset();

    // The convolutions are reset only once preparation has run.
    if (maxBlockSize > 0)
    {
        lowConvolution.reset();
        highConvolution.reset();
    }
}

void EQWithIR::setSoundSettings (std::shared_ptr<SoundSettings> settings)
{
    const juce::ScopedLock definition (definitionLock);
    TorvoAudioProcessorBase::setSoundSettings (settings);

    // Without an amp model the band keeps its responses and gains.
    const auto* setting = settings != nullptr ? getBandSetting (*settings) : nullptr;

    if (setting == nullptr)
        return;

    // Before preparation, names are not posted; prepareToPlay reads them from the stored
    // definition. An empty name keeps that side's current response.
    if (prepared)
    {
        if (setting->highIrFileName.isNotEmpty())
            loadBandIr (setting->highIrFileName, settings.get(), pendingHigh);

        if (setting->lowIrFileName.isNotEmpty())
            loadBandIr (setting->lowIrFileName, settings.get(), pendingLow);
    }

    // Gains are stored even before preparation, released for the acquire load in processBlock.
    gains.store ({ setting->gain, setting->realisticGain }, std::memory_order_release);
}
