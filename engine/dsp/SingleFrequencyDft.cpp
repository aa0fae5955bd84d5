/*
 * Accumulates one DFT bin, advancing a unit phasor by one complex multiply per sample.
 */
#include "SingleFrequencyDft.h"

#include <juce_core/juce_core.h>

std::complex<double> SingleFrequencyDft::of (const float* samples, int numSamples, double hz, double rate)
{
    const auto step = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / rate);
    std::complex<double> rotor (1.0, 0.0), sum (0.0, 0.0);

    for (int n = 0; n < numSamples; ++n)
    {
        sum += (double) samples[n] * rotor;
        rotor *= step;

        // Rescales the drifting phasor back to magnitude 1 every 1024 samples.
        if ((n & 1023) == 1023)
            rotor /= std::abs (rotor);
    }

    return sum;
}
