#include "QX800PreAndPostAmpEq.h"

#include "EQWithIR.h"

#include <iterator>
#include <utility>

namespace
{
    // First-edition data: the EQ response of each amp model of the first edition's amp list
    // (model name, source file name of the embedded response).
    struct EqResponseEntry
    {
        const char* ampName;
        const char* resourceName;
    };

    constexpr EqResponseEntry firstEditionEqResponses[] {
        { "Aurora",   "mne1TrR9Ai" },
        { "Copper",   "sGYELv5KuB" },
        { "Ember",    "yBOHthJB9m" },
        { "Obsidian", "mQ42rikP5A" },
    };
}

QX800PreAndPostAmpEq::QX800PreAndPostAmpEq (std::shared_ptr<SoundSettings> settings)
    : TorvoAudioProcessorBase (std::move (settings))
{
}

QX800PreAndPostAmpEq::~QX800PreAndPostAmpEq() = default;

juce::String QX800PreAndPostAmpEq::getResponseName (const SoundSettings* settings)
{
    if (settings == nullptr)
        return {};

    for (const auto& entry : firstEditionEqResponses)
        if (settings->name == entry.ampName)
            return juce::String ("memory:") + entry.resourceName;

    return {};
}

void QX800PreAndPostAmpEq::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock definition (definitionLock);

    if (! dryWet.prepareMono (sampleRate, maximumExpectedSamplesPerBlock))
        return;

    maxBlockSize = maximumExpectedSamplesPerBlock;
    parameterValue.prepare (sampleRate);
    convolutionRan = parameterValue.read() > 0.5f;

    const auto settings = soundSettings;
    const auto name = getResponseName (settings.get());

    prepared = true;

    // Nothing runs now: the response is put in place by prepare, without a fade.
    pendingLoad.prepare (sampleRate, maximumExpectedSamplesPerBlock,
                         [&] { EQWithIR::loadBandIr (name, settings.get(), pendingLoad); });
}

void QX800PreAndPostAmpEq::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (maxBlockSize <= 0 || ! parameterValue.hasParameter() || buffer.getNumChannels() < 1)
        return;

    // Not in real time: the response posted last is taken with this block.
    pendingLoad.prepareBlock (isNonRealtime());

    parameterValue.beginBlock();

    // The convolution runs above the middle only; when it starts again it starts from silence
    // (what it last heard is long gone).
    const auto convolutionFrom = [this] () -> PartitionedConvolution&
    {
        if (! std::exchange (convolutionRan, true))
        {
            convolution.reset();
            dryWet.startEntry();
        }

        return convolution;
    };

    if (! parameterValue.isRamping() && ! dryWet.isEntering())
    {
        const auto m = parameterValue.getTarget();

        if (! (m > 0.5f))
        {
            convolutionRan = false;
            return;
        }

        dryWet.processAroundMiddle (buffer, m, convolutionFrom(), 10.0f * m);
        return;
    }

    dryWet.processMoving (buffer.getWritePointer (0), buffer.getNumSamples(),
                          [this] (float& knob, float& wetGain)
                          {
                              knob = parameterValue.next();
                              wetGain = 10.0f * knob;
                          },
                          [] (float m) { return m > 0.5f; },
                          [&] (bool above) -> PartitionedConvolution*
                          {
                              // Below the middle the block passes unchanged.
                              if (! above)
                              {
                                  convolutionRan = false;
                                  return nullptr;
                              }

                              return &convolutionFrom();
                          });
}

bool QX800PreAndPostAmpEq::isSettled() const
{
    return ! (parameterValue.hasParameter() && parameterValue.read() > 0.5f
              && (convolution.isChanging() || pendingLoad.isLoading()));
}

bool QX800PreAndPostAmpEq::isLoading() const
{
    return pendingLoad.isLoading();
}

void QX800PreAndPostAmpEq::setSoundSettings (std::shared_ptr<SoundSettings> settings)
{
    const juce::ScopedLock definition (definitionLock);
    TorvoAudioProcessorBase::setSoundSettings (settings);

    if (prepared && settings != nullptr)
        EQWithIR::loadBandIr (getResponseName (settings.get()), settings.get(), pendingLoad);
}
