#pragma once

#include <complex>

// One bin of a discrete Fourier transform at any frequency: the sum of x[n] e^(-i 2 pi hz n / rate)
// over the samples, by a rotating phasor that is renormalised every 1024 samples.
class SingleFrequencyDft
{
public:
    static std::complex<double> of (const float* samples, int numSamples, double hz, double rate);

private:
    SingleFrequencyDft() = delete;
};
