/*
 * Computes a third-order tone filter from bass, middle and treble settings. The constructor folds
 * the component values into products, each later scaled by a fixed combination of control
 * positions. analogCoefficients combines them into a cubic numerator and denominator in s, and
 * computeCoefficients maps those to normalized z-domain coefficients by the bilinear substitution.
 * resetToPassThrough sets a unit filter and clears the three states.
 */
#include "ToneStack.h"

#include <cmath>

ToneStack::ToneStack() noexcept
{
    b1t = c1 * r1;
    b1m = c3 * r3;
    b1l = c1 * r2 + c2 * r2;
    b1d = c1 * r3 + c2 * r3;

    b2t = c1 * c2 * r1 * r4 + c1 * c3 * r1 * r4;
    b2m2 = c1 * c3 * r3 * r3 + c2 * c3 * r3 * r3;
    b2m = c1 * c3 * r1 * r3 + c1 * c3 * r3 * r3 + c2 * c3 * r3 * r3;
    b2l = c1 * c2 * r1 * r2 + c1 * c2 * r2 * r4 + c1 * c3 * r2 * r4;
    b2lm = c1 * c3 * r2 * r3 + c2 * c3 * r2 * r3;
    b2d = c1 * c2 * r1 * r3 + c1 * c2 * r3 * r4 + c1 * c3 * r3 * r4;

    b3lm = c1 * c2 * c3 * r1 * r2 * r3 + c1 * c2 * c3 * r2 * r3 * r4;
    b3m2 = c1 * c2 * c3 * r1 * r3 * r3 + c1 * c2 * c3 * r3 * r3 * r4;
    b3m = c1 * c2 * c3 * r1 * r3 * r3 + c1 * c2 * c3 * r3 * r3 * r4;
    b3t = c1 * c2 * c3 * r1 * r3 * r4;
    b3tm = c1 * c2 * c3 * r1 * r3 * r4;
    b3tl = c1 * c2 * c3 * r1 * r2 * r4;

    a1d = c1 * r1 + c1 * r3 + c2 * r3 + c2 * r4 + c3 * r4;
    a1m = c3 * r3;
    a1l = c1 * r2 + c2 * r2;

    a2m = c1 * c3 * r1 * r3 - c2 * c3 * r3 * r4 + c1 * c3 * r3 * r3 + c2 * c3 * r3 * r3;
    a2lm = c1 * c3 * r2 * r3 + c2 * c3 * r2 * r3;
    a2m2 = c1 * c3 * r3 * r3 + c2 * c3 * r3 * r3;
    a2l = c1 * c2 * r2 * r4 + c1 * c2 * r1 * r2 + c1 * c3 * r2 * r4 + c2 * c3 * r2 * r4;
    a2d = c1 * c2 * r1 * r4 + c1 * c3 * r1 * r4 + c1 * c2 * r3 * r4 + c1 * c2 * r1 * r3 + c1 * c3 * r3 * r4 + c2 * c3 * r3 * r4;

    a3lm = c1 * c2 * c3 * r1 * r2 * r3 + c1 * c2 * c3 * r2 * r3 * r4;
    a3m2 = c1 * c2 * c3 * r1 * r3 * r3 + c1 * c2 * c3 * r3 * r3 * r4;
    a3m = c1 * c2 * c3 * r3 * r3 * r4 + c1 * c2 * c3 * r1 * r3 * r3 - c1 * c2 * c3 * r1 * r3 * r4;
    a3l = c1 * c2 * c3 * r1 * r2 * r4;
    a3d = c1 * c2 * c3 * r1 * r3 * r4;
}

ToneStack::Analog ToneStack::analogCoefficients (double l, double middle, double t) const noexcept
{
    // Middle is mapped on a log scale: 1 gives m = 1, 0.5 gives 10^-1.75, about 0.0178, and 0
    // about 0.00032. Bass and treble enter linearly.
    const double m = std::pow (10.0, (middle - 1.0) * 3.5);

    Analog a;
    a.b1 = t * b1t + m * b1m + l * b1l + b1d;
    a.b2 = t * b2t - m * m * b2m2 + m * b2m + l * b2l + l * m * b2lm + b2d;
    a.b3 = l * m * b3lm - m * m * b3m2 + m * b3m + t * b3t - t * m * b3tm + t * l * b3tl;
    a.a1 = a1d + m * a1m + l * a1l;
    a.a2 = m * a2m + l * m * a2lm - m * m * a2m2 + l * a2l + a2d;
    a.a3 = l * m * a3lm - m * m * a3m2 + m * a3m + l * a3l + a3d;
    return a;
}

void ToneStack::computeCoefficients (double bass, double middle, double treble) noexcept
{
    const Analog a = analogCoefficients (bass, middle, treble);
    const double cc = c * c, ccc = cc * c;

    // Denominator and numerator after s = c (1 - z^-1) / (1 + z^-1), multiplied through by (1 +
    // z^-1)^3. Every term has its sign flipped, which cancels in the division by A0.
    const double A0 = -1.0 - a.a1 * c - a.a2 * cc - a.a3 * ccc;
    const double A1 = -3.0 - a.a1 * c + a.a2 * cc + 3.0 * a.a3 * ccc;
    const double A2 = -3.0 + a.a1 * c + a.a2 * cc - 3.0 * a.a3 * ccc;
    const double A3 = -1.0 + a.a1 * c - a.a2 * cc + a.a3 * ccc;
    // The analog numerator has no constant term, so B0 + B1 + B2 + B3 = 0 and the filter passes no
    // DC.
    const double B0 = -a.b1 * c - a.b2 * cc - a.b3 * ccc;
    const double B1 = -a.b1 * c + a.b2 * cc + 3.0 * a.b3 * ccc;
    const double B2 = a.b1 * c + a.b2 * cc - 3.0 * a.b3 * ccc;
    const double B3 = a.b1 * c - a.b2 * cc + a.b3 * ccc;

    // Divided by A0 so the leading denominator coefficient is 1.
    a1 = A1 / A0;
    a2 = A2 / A0;
    a3 = A3 / A0;
    b0 = B0 / A0;
    b1 = B1 / A0;
    b2 = B2 / A0;
    b3 = B3 / A0;
}

void ToneStack::resetToPassThrough() noexcept
{
    // b0 of 1 with every other coefficient 0 makes the transfer function exactly 1.
    b0 = 1.0;
    b1 = b2 = b3 = a1 = a2 = a3 = 0.0;
    s1 = s2 = s3 = 0.0;
}
