#include "EffectsNGProcessor.h"

#include "../ParameterValue.h"

#include <cmath>

namespace
{
    constexpr double envelopeGain = 7.94328;                  // +18 dB
    constexpr double decibelsPerNeper = 8.685889638065037;    // 20 / ln 10
    constexpr double nepersPerDecibel = 0.1151292546497;      // ln 10 / 20
    constexpr double floorDb = -110.0;
}

EffectsNGProcessor::EffectsNGProcessor (std::shared_ptr<SoundSettings> settings)
    : AmpSimWrapperBase (std::move (settings))
{
}

EffectsNGProcessor::~EffectsNGProcessor() = default;

void EffectsNGProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    prepareWorkBuffer (maximumExpectedSamplesPerBlock);

    envelope = 0.0;
    const auto fs = (double) (int) sampleRate;
    attack = std::exp (-1.0 / (fs * 0.001));
    release = std::exp (-1.0 / (fs * 0.05));
}

void EffectsNGProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto threshold = ParameterValue::read (thresholdValue, ParameterValue::knobDefault, 0.0f);
    ratio = (double) (threshold * 4.0f + 1.0f);

    processThroughWorkBuffer (buffer, [this] (double* samples, int frames, int channels)
    {
        const int count = frames * channels;

        for (int i = 0; i < count; ++i)
        {
            const double x = samples[i];
            const double level = std::abs (x * envelopeGain);
            const double c = level > envelope ? attack : release;
            envelope = c * envelope + (1.0 - c) * level;

            const double d = decibelsPerNeper * std::log (envelope);

            // An envelope of exactly 0 gives -inf dB: pass the sample unchanged.
            if (std::isinf (d))
                continue;

            const double q = d > floorDb ? d / ratio : d;
            samples[i] = x * (std::exp (nepersPerDecibel * d) / std::exp (nepersPerDecibel * q));
        }
    });
}

void EffectsNGProcessor::setSoundSettings (std::shared_ptr<SoundSettings> settings)
{
    TorvoAudioProcessorBase::setSoundSettings (std::move (settings));
}
