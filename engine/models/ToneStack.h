#pragma once

// Third-order passive bass/middle/treble network, from its component values, discretised with
// the bilinear transform and run in transposed direct form II.
// Prepare: c (twice the rate) and computeCoefficients. Process: process, one sample at a time.
// Reset: resetToPassThrough.
class ToneStack
{
public:
    ToneStack() noexcept;

    // Coefficients for bass, middle, treble (0 .. 1) at the current c; the state stays.
    void computeCoefficients (double bass, double middle, double treble) noexcept;

    // Pass-through coefficients and a cleared state.
    void resetToPassThrough() noexcept;

    double process (double x) noexcept
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y + s3;
        s3 = b3 * x - a3 * y;
        return y;
    }

    // Analog coefficients of H(s) = (b1 s + b2 s^2 + b3 s^3) / (1 + a1 s + a2 s^2 + a3 s^3).
    struct Analog
    {
        double b1, b2, b3, a1, a2, a3;
    };

    Analog analogCoefficients (double bass, double middle, double treble) const noexcept;

    double c = 88200.0;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0, b0 = 1.0, b1 = 0.0, b2 = 0.0, b3 = 0.0;
    double s1 = 0.0, s2 = 0.0, s3 = 0.0;

    const double r1 = 250000.0, r2 = 1000000.0, r3 = 25000.0, r4 = 56000.0;
    const double c1 = 2.5e-10, c2 = 2e-8, c3 = 2e-8;

private:
    // Component products: each analog coefficient is a sum of these times 1, l, m, m^2, l m, t, t m or t l.
    double b1t, b1m, b1l, b1d;
    double b2t, b2m2, b2m, b2l, b2lm, b2d;
    double b3lm, b3m2, b3m, b3t, b3tm, b3tl;
    double a1d, a1m, a1l;
    double a2m, a2lm, a2m2, a2l, a2d;
    double a3lm, a3m2, a3m, a3l, a3d;
};
