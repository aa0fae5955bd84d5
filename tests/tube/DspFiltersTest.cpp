/*
 * Checks the filter designs that the model stages use, both against their own designed response
 * and against the gain they give when actually run. The filters are a sixth-order
 * inverse-Chebyshev low pass set up as an anti-alias filter for factors 2 and 4, plus low and high
 * shelving biquads. response(f) gives the designed complex gain, with f a fraction of the sample
 * rate, so 0.5 is Nyquist. measuredGainDb runs a sine through process and reads the amplitude back
 * from the output.
 */
#include "BiquadHighShelf.h"
#include "BiquadLowShelf.h"
#include "ChebyIILowPass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // Magnitude of a complex response in decibels; a gain of 0.5 gives about -6.02 dB.
    double dB (std::complex<double> h) { return 20.0 * std::log10 (std::abs (h)); }

    // Steady-state gain of a filter for a sine at a fraction of the sample rate, measured by running it.
    template <typename Filter>
    double measuredGainDb (Filter& filter, double frequency)
    {
        // The first 20000 samples let the filter's transient die out, and only the last 20000 are
        // measured. At 0.01 cycles per sample that span holds exactly 200 periods; at 0.2 it holds
        // 4000.
        const int settle = 20000, length = 20000;
        std::vector<double> x ((size_t) (settle + length));

        for (size_t i = 0; i < x.size(); ++i)
            x[i] = std::sin (2.0 * 3.141592653589793 * frequency * (double) i);

        // The filter works in place, so after process x holds the output.
        double* channels[] = { x.data() };
        filter.process ((int) x.size(), channels);

        // Amplitude from the RMS over whole periods.
        double energy = 0.0;

        for (size_t i = (size_t) settle; i < x.size(); ++i)
            energy += x[i] * x[i];

        // A sine of amplitude A has a mean square of A²/2 over whole periods, so
        // sqrt(2·energy/length) recovers A; A = 1 gives 0 dB.
        return 20.0 * std::log10 (std::sqrt (2.0 * energy / length));
    }
}

TEST (ChebyIILowPass, AntiAliasDesignHasFlatPassBandNineDbFloorAndStopBandFromTheCutoff)
{
    for (int factor : { 2, 4 })
    {
        Dsp::ChebyIILowPass<6, 1> filter;
        // Factor 2 gives a cutoff of 0.25 and factor 4 gives 0.125: the Nyquist of the rate
        // divided by the factor.
        const double cutoff = 0.5 / factor;
        // A sample rate of 1.0 lets the cutoff be given directly in cycles per sample.
        filter.setup (6, 1.0, cutoff, 9.0);
        SCOPED_TRACE (factor);

        // Order 6 built from second-order sections gives 3 sections.
        EXPECT_EQ (filter.getNumSections(), 3);
        EXPECT_NEAR (dB (filter.response (0.0)), 0.0, 1.0e-9);

        // Pass band: no ripple, nothing lost up to 70 % of the cutoff.
        for (double f = 0.0; f <= 0.7 * cutoff; f += cutoff / 100.0)
        {
            // The upper bound proves the pass band never rises above 0 dB.
            EXPECT_LE (dB (filter.response (f)), 1.0e-9);
            EXPECT_GT (dB (filter.response (f)), -0.1);
        }

        // The cutoff is where the stop band starts: exactly the floor there, never above it after.
        EXPECT_NEAR (dB (filter.response (cutoff)), -9.0, 1.0e-6);
        // Just below the cutoff the response is still above -9 dB, so the floor is first reached
        // at the cutoff itself.
        EXPECT_GT (dB (filter.response (0.95 * cutoff)), -9.0);

        double highest = -1000.0;

        for (double f = cutoff; f < 0.5; f += 0.0005)
            highest = std::max (highest, dB (filter.response (f)));

        EXPECT_LE (highest, -9.0 + 1.0e-6);

        // Equiripple: past the first stop-band zero the response comes back up to the floor.
        const double firstZero = std::atan (std::tan (3.141592653589793 * cutoff) / std::cos (3.141592653589793 / 12.0)) / 3.141592653589793;
        // firstZero comes from the cutoff through tan, cos(pi/12) and atan; the response there
        // must lie far below the floor.
        EXPECT_LT (dB (filter.response (firstZero)), -40.0);

        double ripplePeak = -1000.0;

        // The scan starts just past the zero, so it finds the ripple peak that follows the zero
        // rather than the cutoff's own -9 dB.
        for (double f = firstZero + 0.0005; f < 0.5; f += 0.0005)
            ripplePeak = std::max (ripplePeak, dB (filter.response (f)));

        EXPECT_NEAR (ripplePeak, -9.0, 0.1);
    }
}

TEST (ChebyIILowPass, RunningTheCascadeMatchesItsDesignedResponse)
{
    for (double f : { 0.01, 0.1, 0.2 })
    {
        Dsp::ChebyIILowPass<6, 1> filter;
        // Frequencies 0.01 and 0.1 lie below the 0.125 cutoff and 0.2 lies above it, so both pass
        // band and stop band are run.
        filter.setup (6, 1.0, 0.125, 9.0);
        EXPECT_NEAR (measuredGainDb (filter, f), dB (filter.response (f)), 0.01) << f;
    }
}

TEST (ChebyIILowPass, CutoffAtNyquistAndResetLeaveSignalUntouched)
{
    Dsp::ChebyIILowPass<6, 1> filter;
    filter.setup (6, 1.0, 0.5, 9.0);
    EXPECT_NEAR (std::abs (filter.response (0.3)), 1.0, 1.0e-12);

    filter.setup (6, 1.0, 0.125, 9.0);
    // The test requires process after reset to return the samples bit for bit, even though setup
    // last chose a 0.125 cutoff.
    filter.reset();

    std::vector<double> x { 1.0, -0.5, 0.25, 0.0, 0.75 };
    const auto original = x;
    double* channels[] = { x.data() };
    filter.process ((int) x.size(), channels);
    EXPECT_EQ (x, original);
}

TEST (BiquadShelves, GainBelowAndAboveTheCornerAndHalfAtIt)
{
    // A corner of 1600 Hz at 48000 Hz is 1/30 cycles per sample, the form that response takes.
    const double rate = 48000.0, corner = 1600.0, gain = 15.0;

    Dsp::BiquadLowShelf<1> low;
    // Low shelf: full gain at DC, 0 dB at Nyquist, and half the gain in decibels at the corner.
    low.setup (rate, corner, gain, 0.5);
    EXPECT_NEAR (dB (low.response (0.0)), gain, 1.0e-9);
    EXPECT_NEAR (dB (low.response (0.5)), 0.0, 1.0e-9);
    EXPECT_NEAR (dB (low.response (corner / rate)), gain / 2.0, 1.0e-9);

    Dsp::BiquadHighShelf<1> high;
    // The high shelf mirrors the low shelf: 0 dB at DC and full gain at Nyquist.
    high.setup (rate, corner, gain, 0.707);
    EXPECT_NEAR (dB (high.response (0.0)), 0.0, 1.0e-9);
    EXPECT_NEAR (dB (high.response (0.5)), gain, 1.0e-9);
    EXPECT_NEAR (dB (high.response (corner / rate)), gain / 2.0, 1.0e-9);

    // Run in direct form II, the section gives its designed response.
    EXPECT_NEAR (measuredGainDb (high, 0.2), dB (high.response (0.2)), 0.01);
    // The low shelf is run at 0.01, inside its boosted band.
    EXPECT_NEAR (measuredGainDb (low, 0.01), dB (low.response (0.01)), 0.01);
}

TEST (BiquadShelves, MatchTheCookbookCoefficients)
{
    // Cut of -14.6 dB below 1069.6 Hz at 176400 Hz, slope 0.5.
    const double A = std::pow (10.0, -14.6 / 40.0);
    const double w0 = 2.0 * 3.141592653589793 * 1069.6 / 176400.0;
    const double cs = std::cos (w0), sn = std::sin (w0);
    // With a slope of 0.5 the term under the root reduces to A + 1/A + 2.
    const double sq = 2.0 * std::sqrt (A) * sn / 2.0 * std::sqrt (A + 1.0 / A + 2.0);
    // Every coefficient below is divided by a0, so the section is normalised to a0 = 1.
    const double a0 = (A + 1.0) + (A - 1.0) * cs + sq;

    Dsp::BiquadLowShelf<1> shelf;
    shelf.setup (176400.0, 1069.6, -14.6, 0.5);
    const auto& b = shelf.getBiquad();

    // A tolerance of 1e-14 means setup must reproduce these values down to rounding.
    EXPECT_NEAR (b.getB0(), A * ((A + 1.0) - (A - 1.0) * cs + sq) / a0, 1.0e-14);
    EXPECT_NEAR (b.getB1(), 2.0 * A * ((A - 1.0) - (A + 1.0) * cs) / a0, 1.0e-14);
    EXPECT_NEAR (b.getB2(), A * ((A + 1.0) - (A - 1.0) * cs - sq) / a0, 1.0e-14);
    EXPECT_NEAR (b.getA1(), -2.0 * ((A - 1.0) + (A + 1.0) * cs) / a0, 1.0e-14);
    EXPECT_NEAR (b.getA2(), ((A + 1.0) + (A - 1.0) * cs - sq) / a0, 1.0e-14);
}
