/*
 * Builds the normalised coefficients of one second-order section and evaluates its frequency
 * response. setCoefficients divides every coefficient by a0, so a1 and a2 are stored for a
 * denominator whose leading term is 1; both shelf setters compute shared terms in shelfTerms and
 * pass them through setCoefficients. response evaluates the stored coefficients on the unit
 * circle.
 */
#include "Biquad.h"

#include <cmath>

namespace Dsp
{

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;

    struct ShelfTerms
    {
        double A, cs, sq;
    };

    ShelfTerms shelfTerms (double sampleRate, double cornerHz, double gainDb, double shelfSlope) noexcept
    {
        // A is the square root of the linear gain: a gainDb of 6 gives A ≈ 1.41, so the full shelf
        // gain is A² ≈ 2.
        const double A = std::pow (10.0, gainDb / 40.0);
        const double w0 = 2.0 * pi * cornerHz / sampleRate;
        const double cs = std::cos (w0);
        const double sn = std::sin (w0);
        // With shelfSlope 1 the first product is zero, so alpha = sn/2 · √2.
        const double alpha = sn / 2.0 * std::sqrt ((A + 1.0 / A) * (1.0 / shelfSlope - 1.0) + 2.0);
        return { A, cs, 2.0 * std::sqrt (A) * alpha };
    }
}

void Biquad::setCoefficients (double nb0, double nb1, double nb2, double a0, double na1, double na2) noexcept
{
    // Dividing by a zero or non-finite a0 would make every coefficient infinite or NaN, so the
    // section passes its input through instead.
    if (a0 == 0.0 || ! std::isfinite (a0))
    {
        setIdentity();
        return;
    }

    b0 = nb0 / a0;
    b1 = nb1 / a0;
    b2 = nb2 / a0;
    a1 = na1 / a0;
    a2 = na2 / a0;
}

void Biquad::setIdentity() noexcept
{
    b0 = 1.0;
    b1 = b2 = a1 = a2 = 0.0;
}

void Biquad::setLowShelf (double sampleRate, double cornerHz, double gainDb, double shelfSlope) noexcept
{
    const auto [A, cs, sq] = shelfTerms (sampleRate, cornerHz, gainDb, shelfSlope);

    setCoefficients (A * ((A + 1.0) - (A - 1.0) * cs + sq),
                     2.0 * A * ((A - 1.0) - (A + 1.0) * cs),
                     A * ((A + 1.0) - (A - 1.0) * cs - sq),
                     (A + 1.0) + (A - 1.0) * cs + sq,
                     -2.0 * ((A - 1.0) + (A + 1.0) * cs),
                     (A + 1.0) + (A - 1.0) * cs - sq);
}

void Biquad::setHighShelf (double sampleRate, double cornerHz, double gainDb, double shelfSlope) noexcept
{
    const auto [A, cs, sq] = shelfTerms (sampleRate, cornerHz, gainDb, shelfSlope);

    setCoefficients (A * ((A + 1.0) + (A - 1.0) * cs + sq),
                     -2.0 * A * ((A - 1.0) + (A + 1.0) * cs),
                     A * ((A + 1.0) + (A - 1.0) * cs - sq),
                     (A + 1.0) - (A - 1.0) * cs + sq,
                     2.0 * ((A - 1.0) - (A + 1.0) * cs),
                     (A + 1.0) - (A - 1.0) * cs - sq);
}

std::complex<double> Biquad::response (double normalisedFrequency) const noexcept
{
    const double w = 2.0 * pi * normalisedFrequency;
    // z1 is z^-1 on the unit circle; at frequency 0 it equals 1, so the result is the DC gain
    // (b0+b1+b2)/(1+a1+a2).
    const std::complex<double> z1 = std::polar (1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

} // namespace Dsp
