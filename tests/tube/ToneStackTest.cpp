/*
 * Checks the tone stack: its bilinear constant is twice the oversampled rate, its digital
 * third-order filter matches the analog network at prewarped frequencies, and at middle knobs it
 * scoops the mids without gain. Both helpers evaluate a cubic ratio, the digital one at powers of
 * z⁻¹ on the unit circle and the analog one at s = jω.
 */
#include "TubeAmp.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;

    std::complex<double> digitalResponse (const ToneStack& t, double frequency, double rate)
    {
        const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * frequency / rate);
        // z2 and z3 are z⁻² and z⁻³, so the numerator and denominator are polynomials in z⁻¹ up to
        // the third power.
        const auto z2 = z1 * z1, z3 = z2 * z1;
        return (t.b0 + t.b1 * z1 + t.b2 * z2 + t.b3 * z3) / (1.0 + t.a1 * z1 + t.a2 * z2 + t.a3 * z3);
    }

    std::complex<double> analogResponse (const ToneStack::Analog& a, double omega)
    {
        const std::complex<double> s (0.0, omega);
        // The analog numerator has no constant term, so the network passes nothing at DC.
        return (a.b1 * s + a.b2 * s * s + a.b3 * s * s * s) / (1.0 + a.a1 * s + a.a2 * s * s + a.a3 * s * s * s);
    }
}

TEST (ToneStack, TubeModelSetsTheBilinearConstantAtTheOversampledRate)
{
    TubeAmp amp;
    amp.setSampleRate (44100);
    amp.setOversamplingFactor (4);
    // 2 × 44100 × 4 = 352800, so the constant follows the rate after oversampling, not the host
    // rate.
    EXPECT_EQ (amp.toneStack.c, 352800.0);
}

TEST (ToneStack, DigitalResponseIsTheAnalogNetworkAtPrewarpedFrequencies)
{
    const double rate = 176400.0;

    for (const auto& knobs : { std::array<double, 3> { 0.5, 0.5, 0.5 }, std::array<double, 3> { 1.0, 0.0, 0.2 }, std::array<double, 3> { 0.0, 1.0, 1.0 } })
    {
        ToneStack t;
        // The bilinear constant 2·rate must match the rate the responses are read at, or the
        // prewarping below would place each frequency wrongly.
        t.c = 2.0 * rate;
        t.computeCoefficients (knobs[0], knobs[1], knobs[2]);
        const auto analog = t.analogCoefficients (knobs[0], knobs[1], knobs[2]);

        for (double f : { 50.0, 400.0, 1000.0, 5000.0, 15000.0 })
        {
            // Prewarping maps a digital frequency to the analog one the bilinear transform lands
            // on it; at 1000 Hz tan(π·1000/176400) × 352800 gives about 6283.8 rad/s against
            // 6283.2 unwarped.
            const double omega = t.c * std::tan (pi * f / rate);
            const auto expected = analogResponse (analog, omega);
            const auto actual = digitalResponse (t, f, rate);
            EXPECT_LT (std::abs (actual - expected), 1.0e-9) << f;
        }
    }
}

TEST (ToneStack, MiddleTaperAndTheClassicMidScoop)
{
    ToneStack t;
    // 352800 is 2 × 176400, the rate every response below is read at.
    t.c = 352800.0;
    t.computeCoefficients (0.5, 0.5, 0.5);

    // At 0.5 the middle taper is 10^-1.75 (0.0178): a deep dip around 500 Hz against bass and treble.
    const double mid = std::abs (digitalResponse (t, 500.0, 176400.0));
    EXPECT_LT (mid, std::abs (digitalResponse (t, 60.0, 176400.0)));
    EXPECT_LT (mid, std::abs (digitalResponse (t, 5000.0, 176400.0)));

    // The network is passive: it never amplifies.
    for (double f = 20.0; f < 20000.0; f *= 1.2)
        EXPECT_LE (std::abs (digitalResponse (t, f, 176400.0)), 1.0 + 1.0e-9) << f;
}
