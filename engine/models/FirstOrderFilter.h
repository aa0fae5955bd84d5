#pragma once

// One-pole filter record of the model stages: y = b0 x + b1 x1 + a1 y1, with 1e-23 added to
// every input so that a decaying state never turns denormal.
// Prepare: setLowPass or setHighPass. Process: process, or a Run over a block. The state (x1,
// y1) is its owner's to clear.
struct FirstOrderFilter
{
    double y1 = 0.0, x1 = 0.0;
    double b0 = 0.0, b1 = 0.0, a1 = 0.0;

    double process (double x) noexcept
    {
        auto run = beginRun();
        const double y = run.process (x);
        endRun (run);
        return y;
    }

    // The coefficients and state as a plain value for a loop over a block, so that they stay in
    // registers or on the stack; endRun() hands the state back.
    struct Run
    {
        double b0, b1, a1, x1, y1;

        double process (double x) noexcept
        {
            const double in = x + 1.0e-23;
            const double y = b0 * in + b1 * x1 + a1 * y1;
            y1 = y;
            x1 = in;
            return y;
        }

        // For a filter in low-pass form (b1 = 0): the same result without the zero term.
        double processLowPass (double x) noexcept
        {
            const double in = x + 1.0e-23;
            const double y = b0 * in + a1 * y1;
            y1 = y;
            x1 = in;
            return y;
        }

        // For a filter in high-pass form (b1 = -b0), with the input difference taken first.
        double processHighPass (double x) noexcept
        {
            const double in = x + 1.0e-23;
            const double y = b0 * (in - x1) + a1 * y1;
            y1 = y;
            x1 = in;
            return y;
        }
    };

    Run beginRun() const noexcept { return { b0, b1, a1, x1, y1 }; }

    void endRun (const Run& run) noexcept
    {
        x1 = run.x1;
        y1 = run.y1;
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
