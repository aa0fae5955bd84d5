/*
 * Measures mono test signals so that results can be compared between sample rates. It gives band
 * levels from an averaged Hann-windowed FFT spectrum, RMS and peak in dB, a high-passed click
 * ratio around a change, a finite-sample check and windowed-sinc resampling. octaveLevels hands
 * its span straight to bandLevels. thirdOctaveLevels first copies the span and resamples it to 48
 * kHz through resampled, so every rate is measured on the same bins. guitarAt builds the
 * plucked-string signal at 48 kHz and resamples it to the rate asked for.
 */
#include "SignalMeasure.h"
#include "TestSignals.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

const std::vector<double>& SignalMeasure::octaveCentres()
{
    static const std::vector<double> centres { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };
    return centres;
}

const std::vector<double>& SignalMeasure::thirdOctaveCentres()
{
    static const std::vector<double> centres = []
    {
        // Base-ten third-octave centres, 80 Hz to 8 kHz.
        std::vector<double> c;

        // i runs from 19 to 39, giving 21 centres from 10^1.9 ≈ 79.4 Hz to 10^3.9 ≈ 7943 Hz, each
        // a factor 10^0.1 above the last. With the edge 10^0.05 used by thirdOctaveLevels,
        // neighbouring bands meet exactly.
        for (int i = 19; i <= 39; ++i)
            c.push_back (std::pow (10.0, i / 10.0));

        return c;
    }();
    return centres;
}

std::vector<double> SignalMeasure::octaveLevels (const juce::AudioBuffer<float>& signal, int start, int numSamples,
                                                 double sampleRate)
{
    // An edge of √2 makes each band one octave wide, and neighbouring bands meet without overlap:
    // the 1000 Hz band covers 707 Hz up to, but not including, 1414 Hz.
    return bandLevels (signal, start, numSamples, sampleRate, octaveCentres(), std::sqrt (2.0));
}

std::vector<double> SignalMeasure::thirdOctaveLevels (const juce::AudioBuffer<float>& signal, int start, int numSamples,
                                                      double sampleRate)
{
    // Measured at 48000 Hz, so that every rate has the same bins: narrow bands meet the strings'
    // partials at their edges, where bins of another width would count them differently.
    constexpr double measuringRate = 48000.0;
    // Only channel 0 is copied, and [start, start + numSamples) must lie inside the signal.
    juce::AudioBuffer<float> part (1, numSamples);
    part.copyFrom (0, 0, signal, 0, start, numSamples);
    // When sampleRate is already 48000, resampled returns the copy unchanged.
    const auto measured = resampled (part, sampleRate, measuringRate);
    return bandLevels (measured, 0, measured.getNumSamples(), measuringRate, thirdOctaveCentres(), std::pow (10.0, 0.05));
}

std::vector<double> SignalMeasure::bandLevels (const juce::AudioBuffer<float>& signal, int start, int numSamples,
                                               double sampleRate, const std::vector<double>& centres, double edge)
{
    // Picks the smallest power of two of at least sampleRate / 3 samples, so a bin is at most 3 Hz
    // wide, with 256 points as the floor. At 48000 Hz: 16000 → log2 ≈ 13.97 → order 14, 16384
    // points, 2.93 Hz bins. At 44100 Hz it is also 16384 points, with 2.69 Hz bins.
    const auto order = juce::jmax (8, (int) std::ceil (std::log2 (sampleRate / 3.0)));
    const auto size = 1 << order;
    juce::dsp::FFT fft (order);
    // work is twice the FFT size because JUCE's real-only transform works in place on 2 × size
    // floats.
    std::vector<float> window ((size_t) size), work ((size_t) size * 2);
    std::vector<double> power ((size_t) size / 2 + 1, 0.0);
    double windowPower = 0.0;

    for (int n = 0; n < size; ++n)
    {
        // A periodic Hann window, since it divides by size and not by size − 1. windowPower, the
        // sum of its squares, later undoes the window's loss of energy.
        window[(size_t) n] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) n / (float) size);
        windowPower += (double) window[(size_t) n] * window[(size_t) n];
    }

    const auto* data = signal.getReadPointer (0);
    int segments = 0;

    // Segments overlap by half and only whole ones are taken. If numSamples is shorter than size,
    // segments stays 0 and every band comes out at the −300 dB floor.
    for (int offset = start; offset + size <= start + numSamples; offset += size / 2, ++segments)
    {
        // The transform writes its output over this buffer, so the previous segment's spectrum is
        // cleared first.
        std::fill (work.begin(), work.end(), 0.0f);

        for (int n = 0; n < size; ++n)
            work[(size_t) n] = data[offset + n] * window[(size_t) n];

        // With true, only bins 0 to size / 2 are produced, as interleaved real and imaginary
        // pairs, which the loop below squares and sums.
        fft.performRealOnlyForwardTransform (work.data(), true);

        for (int k = 0; k <= size / 2; ++k)
            power[(size_t) k] += (double) work[(size_t) (2 * k)] * work[(size_t) (2 * k)]
                               + (double) work[(size_t) (2 * k + 1)] * work[(size_t) (2 * k + 1)];
    }

    std::vector<double> levels;

    for (auto centre : centres)
    {
        double sum = 0.0;

        // The DC and Nyquist bins are left out. A bin counts when its frequency lies in [centre /
        // edge, centre × edge).
        for (int k = 1; k < size / 2; ++k)
        {
            const auto hz = (double) k * sampleRate / size;

            if (hz >= centre / edge && hz < centre * edge)
                sum += power[(size_t) k];
        }

        // Parseval: one-sided bins back to the mean square of the band.
        const auto meanSquare = segments > 0 ? 2.0 * sum / ((double) segments * size * windowPower) : 0.0;
        // The factor 2 restores the negative-frequency half. Dividing by segments × size ×
        // windowPower averages the segments and removes the FFT's scaling and the window's energy.
        // The 1e-30 floor turns an empty band into −300 dB instead of −infinity.
        levels.push_back (10.0 * std::log10 (meanSquare + 1.0e-30));
    }

    return levels;
}

double SignalMeasure::rmsDecibels (const juce::AudioBuffer<float>& signal, int start, int numSamples)
{
    double sum = 0.0;
    const auto* data = signal.getReadPointer (0);

    // There is no bounds check: the span must lie inside channel 0.
    for (int n = start; n < start + numSamples; ++n)
        sum += (double) data[n] * data[n];

    // jmax keeps an empty span from dividing by zero; it gives −300 dB.
    return 10.0 * std::log10 (sum / juce::jmax (1, numSamples) + 1.0e-30);
}

double SignalMeasure::clickDecibels (const juce::AudioBuffer<float>& signal, int at, double sampleRate, int blockSize)
{
    // Two Butterworth sections: Q of the fourth-order pole pairs.
    juce::IIRFilter sections[2];
    // The Q values are 1 / (2 cos(π/8)) and 1 / (2 cos(3π/8)), the two pole pairs of a
    // fourth-order Butterworth. Cascading both sections at 6 kHz gives the full response.
    sections[0].setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, 6000.0, 0.5411961));
    sections[1].setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, 6000.0, 1.3065630));

    // The whole channel is filtered from its first sample, so the filters have settled before any
    // window that is measured.
    std::vector<float> filtered (signal.getReadPointer (0), signal.getReadPointer (0) + signal.getNumSamples());

    for (auto& section : sections)
        section.processSamples (filtered.data(), (int) filtered.size());

    const auto peakOver = [&] (int start, int length)
    {
        // Windows that reach past either end shrink instead of reading out of range. An empty
        // window gives a peak of 0.
        start = juce::jlimit (0, (int) filtered.size(), start);
        const auto end = juce::jlimit (start, (int) filtered.size(), start + length);
        auto largest = 0.0f;

        for (int n = start; n < end; ++n)
            largest = juce::jmax (largest, std::abs (filtered[(size_t) n]));

        return (double) largest;
    };

    const auto ms = [sampleRate] (double milliseconds) { return (int) std::lround (sampleRate * milliseconds / 1000.0); };
    const auto windowStart = at - blockSize;
    const auto around = peakOver (windowStart, blockSize + ms (50.0));
    // At 48000 Hz with 256-sample blocks: ms (50) = 2400, so around spans at − 256 to at + 2144.
    // The quiet stretches are the 12000 samples before at − 256, and at + 14400 to at + 26400.
    const auto steady = juce::jmax (peakOver (windowStart - ms (250.0), ms (250.0)), peakOver (at + ms (300.0), ms (250.0)));

    // 0 dB means the change peaks no higher than the steady sound. The 1e-12 terms keep silence
    // finite.
    return 20.0 * std::log10 ((around + 1.0e-12) / (steady + 1.0e-12));
}

bool SignalMeasure::allFinite (const juce::AudioBuffer<float>& signal, int numSamples)
{
    // A negative count checks every sample; a count past the end is clamped to the buffer's
    // length.
    const auto length = numSamples < 0 ? signal.getNumSamples() : juce::jmin (numSamples, signal.getNumSamples());

    for (int c = 0; c < signal.getNumChannels(); ++c)
        for (int n = 0; n < length; ++n)
            if (! std::isfinite (signal.getSample (c, n)))
                return false;

    return true;
}

double SignalMeasure::peakDecibels (const juce::AudioBuffer<float>& signal)
{
    double peak = 0.0;

    for (int c = 0; c < signal.getNumChannels(); ++c)
        for (int n = 0; n < signal.getNumSamples(); ++n)
            peak = juce::jmax (peak, (double) std::abs (signal.getSample (c, n)));

    // A silent buffer gives −600 dB, from the 1e-30 floor.
    return 20.0 * std::log10 (peak + 1.0e-30);
}

juce::AudioBuffer<float> SignalMeasure::resampled (const juce::AudioBuffer<float>& signal, double fromRate, double toRate)
{
    // At the same rate the buffer comes back as it is, with all its channels, not just channel 0.
    if (fromRate == toRate)
        return signal;

    const auto ratio = fromRate / toRate;
    // ratio is the number of input samples per output sample. For 96000 → 48000 Hz it is 2, so
    // 96000 samples become 48000.
    const auto outLength = (int) std::floor (signal.getNumSamples() / ratio);

    // Padded so the interpolator's look-ahead has input to the end.
    std::vector<float> input ((size_t) signal.getNumSamples() + 1024, 0.0f);
    std::copy (signal.getReadPointer (0), signal.getReadPointer (0) + signal.getNumSamples(), input.begin());

    juce::AudioBuffer<float> result (1, outLength);
    juce::WindowedSincInterpolator interpolator;
    // For each of the outLength outputs, the interpolator advances through the input by ratio
    // samples.
    interpolator.process (ratio, input.data(), result.getWritePointer (0), outLength);
    return result;
}

juce::AudioBuffer<float> SignalMeasure::guitarAt (double sampleRate, float peakDecibels)
{
    // The performance is always generated at 48000 Hz, so only the resampling differs between
    // rates.
    return resampled (TestSignals::pluckedStrings (48000.0, peakDecibels), 48000.0, sampleRate);
}
