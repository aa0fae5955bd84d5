/*
 * Frequency-domain helpers for impulse responses: an in-place FFT used by the designer's cepstrum
 * code, evaluation of channel 0 at single frequencies, and averages over log-spaced points.
 * asConvolved passes a response through the loader's rate preparation, so measurements see what
 * the convolution stages use.
 */
#include "ImpulseAnalysis.h"
#include "ImpulseResponseLoader.h"
#include "SingleFrequencyDft.h"

#include <cmath>

void ImpulseAnalysis::fft (std::vector<std::complex<double>>& data, bool inverse)
{
    const auto n = data.size();
    jassert (juce::isPowerOfTwo (n));

    // Bit-reversal permutation: j holds i's bit-reversed index, advanced by a carry from the top
    // bit down. Swapping only when i < j moves each pair once.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;

        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;

        j ^= bit;

        if (i < j)
            std::swap (data[i], data[j]);
    }

    for (size_t length = 2; length <= n; length <<= 1)
    {
        // The forward transform uses exp(-2*pi*i/length) and the inverse the opposite sign; each
        // pass merges pairs of transforms of half the length.
        const auto angle = (inverse ? 2.0 : -2.0) * juce::MathConstants<double>::pi / (double) length;
        const std::complex<double> step (std::cos (angle), std::sin (angle));

        for (size_t start = 0; start < n; start += length)
        {
            std::complex<double> w (1.0, 0.0);

            for (size_t k = 0; k < length / 2; ++k)
            {
                const auto a = data[start + k];
                const auto b = data[start + k + length / 2] * w;
                data[start + k] = a + b;
                data[start + k + length / 2] = a - b;
                w *= step;
            }
        }
    }

    // Only the inverse is scaled by 1/n, so a forward transform followed by an inverse returns the
    // input.
    if (inverse)
        for (auto& value : data)
            value /= (double) n;
}

juce::AudioBuffer<float> ImpulseAnalysis::asConvolved (const juce::AudioBuffer<float>& response,
                                                       double responseRate, double processingRate)
{
    ImpulseResponseLoader::Response mono;
    mono.samples.setSize (1, response.getNumSamples());
    // Only channel 0 is copied, as a one-channel response at its own rate.
    mono.samples.copyFrom (0, 0, response, 0, 0, response.getNumSamples());
    mono.sampleRate = responseRate;
    return ImpulseResponseLoader::prepareForRate (mono, processingRate);
}

std::complex<double> ImpulseAnalysis::responseAt (const juce::AudioBuffer<float>& response, double rate, double hz)
{
    return SingleFrequencyDft::of (response.getReadPointer (0), response.getNumSamples(), hz, rate);
}

double ImpulseAnalysis::magnitudeAt (const juce::AudioBuffer<float>& response, double rate, double hz)
{
    return std::abs (responseAt (response, rate, hz));
}

double ImpulseAnalysis::bandDecibels (const juce::AudioBuffer<float>& response, double rate, double fromHz, double toHz)
{
    const auto points = logFrequencies (fromHz, toHz, 24);
    double sum = 0.0;

    // The dB values are averaged, not the gains, and -200 dB stands for silence. For example, 400
    // to 2500 Hz gives 65 points.
    for (auto hz : points)
        sum += juce::Decibels::gainToDecibels (magnitudeAt (response, rate, hz), -200.0);

    return sum / (double) points.size();
}

std::vector<double> ImpulseAnalysis::logFrequencies (double fromHz, double toHz, int perOctave)
{
    std::vector<double> points;
    const auto octaves = std::log2 (toHz / fromHz);
    // There are count + 1 points with both ends included. For example, 40 to 15000 Hz at 12 per
    // octave spans about 8.55 octaves, so count is 103 and there are 104 points. Equal or reversed
    // ends still give a count of 1.
    const auto count = juce::jmax (1, (int) std::ceil (octaves * perOctave));

    for (int i = 0; i <= count; ++i)
        points.push_back (fromHz * std::pow (2.0, octaves * i / count));

    return points;
}
