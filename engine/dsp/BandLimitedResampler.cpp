#include "BandLimitedResampler.h"

#include <cmath>
#include <vector>

namespace
{
    constexpr double stopbandDecibels = 100.0;
    constexpr double tablePointsPerCrossing = 512.0;

    // Zeroth-order modified Bessel function of the first kind (its power series).
    double besselI0 (double x)
    {
        const auto quarterSquare = 0.25 * x * x;
        double term = 1.0, sum = 1.0;

        for (int k = 1; k < 64 && term > 1.0e-12 * sum; ++k)
        {
            term *= quarterSquare / ((double) k * k);
            sum += term;
        }

        return sum;
    }

    // One side of the symmetric kernel h (tau), tau in input samples from 0 to halfLength. The
    // table has a fixed number of points per zero crossing of the sinc, so its size does not
    // grow with the ratio (about 40 crossings a side); one point more ends the interpolation.
    struct Kernel
    {
        Kernel (double sourceRate, double destinationRate)
        {
            const auto nyquist = 0.5 * juce::jmin (sourceRate, destinationRate);
            const auto halfWidth = juce::jlimit (0.08 * nyquist, 0.17 * nyquist, nyquist - 20000.0);

            // Kaiser's estimates of the length and shape for the attenuation and transition width.
            const auto transition = juce::MathConstants<double>::twoPi * 2.0 * halfWidth / sourceRate;
            const auto taps = (stopbandDecibels - 7.95) / (2.285 * transition);
            const auto beta = 0.1102 * (stopbandDecibels - 8.7);

            halfLength = (int) std::ceil (juce::jmin (1.0e7, 0.5 * taps)) + 1;
            const auto cutoff = nyquist / sourceRate;   // cycles per input sample
            pointsPerSample = tablePointsPerCrossing * 2.0 * cutoff;
            const auto windowScale = 1.0 / besselI0 (beta);
            const auto numPoints = (int) std::ceil (halfLength * pointsPerSample);
            table.resize ((size_t) numPoints + 2, 0.0f);

            for (int i = 0; i <= numPoints; ++i)
            {
                const auto tau = (double) i / pointsPerSample;
                const auto x = juce::MathConstants<double>::pi * 2.0 * cutoff * tau;
                const auto sinc = i == 0 ? 1.0 : std::sin (x) / x;
                const auto position = juce::jmin (1.0, tau / halfLength);
                const auto window = besselI0 (beta * std::sqrt (1.0 - position * position));
                table[(size_t) i] = (float) (2.0 * cutoff * sinc * window * windowScale);
            }
        }

        float at (double tau) const noexcept
        {
            const auto scaled = std::abs (tau) * pointsPerSample;
            const auto index = (size_t) scaled;

            if (index >= table.size() - 1)
                return 0.0f;

            const auto fraction = (float) (scaled - (double) index);
            return table[index] + fraction * (table[index + 1] - table[index]);
        }

        int halfLength = 0;
        double pointsPerSample = 0.0;
        std::vector<float> table;
    };
}

juce::AudioBuffer<float> BandLimitedResampler::resample (const juce::AudioBuffer<float>& samples, double sourceRate,
                                                         double destinationRate)
{
    const auto usable = [] (double rate) { return rate > 0.0 && std::isfinite (rate); };

    if (sourceRate == destinationRate || ! usable (sourceRate) || ! usable (destinationRate))
        return samples;

    const auto step = sourceRate / destinationRate;   // input samples per output sample
    const auto numInput = samples.getNumSamples();
    const auto numOutput = juce::roundToInt (juce::jmax (1.0, numInput / step));
    const Kernel kernel (sourceRate, destinationRate);
    std::vector<float> weights ((size_t) juce::jmin (2 * kernel.halfLength, numInput));

    juce::AudioBuffer<float> result (samples.getNumChannels(), numOutput);
    result.clear();

    for (int m = 0; m < numOutput; ++m)
    {
        // The output's instant in input samples, and the taps around it.
        const auto time = m * step;
        const auto centre = (int) std::floor (time);
        const auto fraction = time - centre;
        const auto first = juce::jmax (0, centre - kernel.halfLength + 1);
        const auto last = juce::jmin (numInput - 1, centre + kernel.halfLength);

        if (first > last)
            continue;

        for (int n = first; n <= last; ++n)
            weights[(size_t) (n - first)] = kernel.at (fraction + (centre - n));

        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        {
            const auto* input = samples.getReadPointer (channel, first);
            double sum = 0.0;

            for (int k = 0; k <= last - first; ++k)
                sum += (double) input[k] * weights[(size_t) k];

            result.setSample (channel, m, (float) sum);
        }
    }

    return result;
}
