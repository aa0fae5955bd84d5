/*
 * Computes the factor that gives a normalised response at the processing rate the passband gain it
 * has at the reference rate. Both factorFor overloads return 1 when correctionApplies fails. The
 * three-argument one resamples to the processing rate and defers to the four-argument one, which
 * also resamples to the reference rate and takes the square root of the ratio of the two passband
 * powers.
 */
#include "IrRateCorrection.h"

#include "ImpulseResponseLoader.h"
#include "SingleFrequencyDft.h"

#include <cmath>

namespace
{
    // Mean squared magnitude of the normalised response over log-spaced frequencies from 100 Hz
    // to 5 kHz (at most the Nyquist frequency).
    double passbandPower (juce::AudioBuffer<float> response, double rate)
    {
        constexpr int numFrequencies = 24;
        // The parameter is a copy, so normalising here leaves the caller's buffer as it was.
        ImpulseResponseLoader::normalise (response);

        const auto* data = response.getReadPointer (0);
        const auto numSamples = response.getNumSamples();
        double sum = 0.0;

        for (int k = 0; k < numFrequencies; ++k)
        {
            // k = 0 gives 100 Hz and k = 23 gives 100 × 50 = 5000 Hz; at 8000 Hz, frequencies
            // above 4000 Hz are held at 4000.
            const auto hz = juce::jmin (100.0 * std::pow (50.0, (double) k / (numFrequencies - 1)), 0.5 * rate);
            sum += std::norm (SingleFrequencyDft::of (data, numSamples, hz, rate));
        }

        return sum / numFrequencies;
    }

    bool correctionApplies (const juce::AudioBuffer<float>& response, double responseRate, double processingRate)
    {
        const auto usable = [] (double rate) { return rate > 0.0 && std::isfinite (rate); };

        return usable (responseRate) && usable (processingRate) && response.getNumChannels() >= 1
            && response.getNumSamples() >= 1 && processingRate != ImpulseResponseLoader::referenceRate;
    }
}

float IrRateCorrection::factorFor (const juce::AudioBuffer<float>& response, double responseRate, double processingRate)
{
    if (! correctionApplies (response, responseRate, processingRate))
        return 1.0f;

    return factorFor (response, responseRate, ImpulseResponseLoader::resample (response, responseRate, processingRate),
                      processingRate);
}

float IrRateCorrection::factorFor (const juce::AudioBuffer<float>& response, double responseRate,
                                   const juce::AudioBuffer<float>& atProcessingRate, double processingRate)
{
    constexpr auto referenceRate = ImpulseResponseLoader::referenceRate;

    if (! correctionApplies (response, responseRate, processingRate))
        return 1.0f;

    const auto atReference = passbandPower (ImpulseResponseLoader::resample (response, responseRate, referenceRate),
                                            referenceRate);
    const auto atRate = passbandPower (atProcessingRate, processingRate);
    // Power is squared magnitude, so the root scales amplitude: twice the power at 96000 Hz gives
    // about 0.707.
    const auto factor = std::sqrt (atReference / atRate);

    // A zero or non-finite ratio, for example from a silent response, falls back to 1.
    return std::isfinite (factor) && factor > 0.0 ? (float) factor : 1.0f;
}
