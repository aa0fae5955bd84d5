#include "Ts9.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Rational soft clip, limited to +-1.
    double shape (double u) noexcept
    {
        const double v = 0.1071000671 * u + u / (0.37011709966 * u * u + 1.1605589854);
        return std::clamp (v, -1.0, 1.0);
    }

    // 1 - e^-h above 0, e^h - 1 below; the exponential in single precision (its error stays far
    // below the signal), the difference in double.
    double softClip (double h) noexcept
    {
        const float e = std::exp ((float) -std::abs (h));
        return h > 0.0 ? 1.0 - (double) e : (double) e - 1.0;
    }

    constexpr double shelfCornerHz = 1600.0;
    constexpr double shelfGainDb = 15.0;
    constexpr double shelfSlope = 0.707;
    constexpr double finalGain = 11.091748152623481;   // about +20.9 dB
    constexpr int runLength = 256;                      // samples per pass
}

ts9::ts9()
{
    update();
}

ts9::~ts9() = default;

void ts9::update()
{
    // The filter records add their own 1e-23 to every input, so process() passes the plain values.
    const double fs = (double) getOversampledRate();
    const double fixedFs = fixedFilterRate * (double) factor;

    inputHighPass.setHighPass (720.0, fixedFs);
    driveLowPass.setLowPass (lowPassFrequency, fs);
    outputLowPass.setLowPass ((double) 723.4f, fixedFs);
    highShelf.setup (fixedFilterRate, (double) factor * shelfCornerHz, shelfGainDb, shelfSlope);
    toneHighPass.setHighPass (3170.0, fixedFs);
}

double ts9::fixedFilterRateFor (int sampleRate) noexcept
{
    return (double) sampleRate * 44100.0 / 48000.0;
}

void ts9::updateDriveLowPass() noexcept
{
    driveLowPass.setLowPass (lowPassFrequency, (double) getOversampledRate());
}

void ts9::process (double* samples, int frames)
{
    const int count = frames * std::max (1, (int) numChannels);
    const double driveFactor = 1.0 - 0.7 * driveAmount;
    const double gain = preGain, toneShare = tone, outputLevel = level;

    // Filter states in locals while the block runs, so that they stay in registers.
    auto input = inputHighPass.beginRun();
    auto drive = driveLowPass.beginRun();
    auto output = outputLowPass.beginRun();
    auto toneCut = toneHighPass.beginRun();
    auto shelf = highShelf.beginRun (0);

    // The same operations per sample, run as passes over a piece of the block: each recursion
    // alone in its loop keeps its own short dependency chain, and the pointwise steps between
    // them (the clippers) do not wait on the filters.
    double v[runLength], w[runLength];

    for (int start = 0; start < count; start += runLength)
    {
        const int n = std::min (runLength, count - start);
        double* x = samples + start;

        for (int i = 0; i < n; ++i)
            v[i] = input.processHighPass (gain * x[i] * 0.8);

        for (int i = 0; i < n; ++i)
            v[i] = softClip (v[i]);

        for (int i = 0; i < n; ++i)
            w[i] = drive.processLowPass (v[i]);

        for (int i = 0; i < n; ++i)
            v[i] = 0.33 * shape (3.0 * (x[i] + w[i]));

        for (int i = 0; i < n; ++i)
        {
            const double low = output.processLowPass (v[i]);
            const double cut = toneCut.processHighPass (0.822172 * low);
            const double high = shelf.process (low);
            w[i] = (toneShare * high + (1.0 - toneShare) * (low - cut)) * outputLevel * driveFactor;
        }

        for (int i = 0; i < n; ++i)
            x[i] = 0.33 * shape (w[i] * finalGain * 3.0);
    }

    inputHighPass.endRun (input);
    driveLowPass.endRun (drive);
    outputLowPass.endRun (output);
    toneHighPass.endRun (toneCut);
    highShelf.endRun (0, shelf);
}
