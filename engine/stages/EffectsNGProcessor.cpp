#include "EffectsNGProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double envelopeGain = 7.94328;                  // +18 dB
    constexpr double decibelsPerNeper = 8.685889638065037;    // 20 / ln 10
    constexpr double nepersPerDecibel = 0.1151292546497;      // ln 10 / 20
    constexpr double floorDb = -110.0;
    constexpr int runLength = 256;                            // samples per envelope pass
}

EffectsNGProcessor::EffectsNGProcessor (std::shared_ptr<SoundSettings> settings)
    : AmpSimWrapperBase (std::move (settings))
{
}

EffectsNGProcessor::~EffectsNGProcessor() = default;

void EffectsNGProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    prepareWorkBuffer (maximumExpectedSamplesPerBlock);
    preparePathSwitch (sampleRate, maximumExpectedSamplesPerBlock);

    envelope = 0.0;
    const auto fs = (double) (int) sampleRate;
    attack = std::exp (-1.0 / (fs * 0.001));
    release = std::exp (-1.0 / (fs * 0.05));
}

void EffectsNGProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto threshold = thresholdValue.read();
    ratio = (double) (threshold * 4.0f + 1.0f);

    runInPath (buffer, [&] { processThroughWorkBuffer (buffer, [this] (double* samples, int frames, int channels)
    {
        const int count = frames * channels;
        double levels[runLength];

        for (int start = 0; start < count; start += runLength)
        {
            const int n = std::min (runLength, count - start);
            double* x = samples + start;

            // The envelope is the only recursion: run it first, the gains after.
            double e = envelope;

            for (int i = 0; i < n; ++i)
            {
                const double level = std::abs (x[i] * envelopeGain);
                const double c = level > e ? attack : release;
                e = c * e + (1.0 - c) * level;
                levels[i] = e;
            }

            envelope = e;

            // At ratio 1 every gain is exactly 1.
            if (ratio == 1.0)
                continue;

            for (int i = 0; i < n; ++i)
            {
                const double d = decibelsPerNeper * std::log (levels[i]);

                // At or below the floor, and at an infinite level (an envelope of exactly 0 is
                // -inf dB), the sample passes unchanged.
                if (d > floorDb && ! std::isinf (d))
                    x[i] *= std::exp (nepersPerDecibel * d - nepersPerDecibel * (d / ratio));
            }
        }
    }); });
}

void EffectsNGProcessor::setSoundSettings (std::shared_ptr<SoundSettings> settings)
{
    TorvoAudioProcessorBase::setSoundSettings (std::move (settings));
}
