#pragma once

// One-pole filter record of the model stages: y = b0 x + b1 x1 + a1 y1, with 1e-23 added to
// every input so that a decaying state never turns denormal.
struct FirstOrderFilter
{
    double y1 = 0.0, y2 = 0.0, x1 = 0.0, x2 = 0.0;
    double b0 = 0.0, b1 = 0.0, a1 = 0.0;

    double process (double x) noexcept
    {
        const double in = x + 1.0e-23;
        const double y = b0 * in + b1 * x1 + a1 * y1;
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = in;
        return y;
    }

    // Coefficient forms; f / rate is taken in single precision.
    void setLowPass (double frequency, double rate) noexcept;
    void setHighPass (double frequency, double rate) noexcept;

    // Takes the coefficients of another filter; the state stays.
    void copyCoefficientsFrom (const FirstOrderFilter& other) noexcept
    {
        b0 = other.b0;
        b1 = other.b1;
        a1 = other.a1;
    }

    // exp (-2 pi f / rate), the pole of both forms.
    static double pole (double frequency, double rate) noexcept;
};
