#pragma once

#include <complex>

namespace Dsp
{

// One second-order section: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
class Biquad
{
public:
    Biquad() noexcept = default;

    // Takes unnormalised coefficients and divides them by a0.
    void setCoefficients (double b0, double b1, double b2, double a0, double a1, double a2) noexcept;

    // b0 = 1, all others 0.
    void setIdentity() noexcept;

    // Shelves of the audio EQ cookbook; shelfSlope is S (1 gives the steepest slope without overshoot).
    void setLowShelf (double sampleRate, double cornerHz, double gainDb, double shelfSlope) noexcept;
    void setHighShelf (double sampleRate, double cornerHz, double gainDb, double shelfSlope) noexcept;

    // Complex response at a frequency given as a fraction of the sample rate (0 .. 0.5).
    std::complex<double> response (double normalisedFrequency) const noexcept;

    double getB0() const noexcept { return b0; }
    double getB1() const noexcept { return b1; }
    double getB2() const noexcept { return b2; }
    double getA1() const noexcept { return a1; }
    double getA2() const noexcept { return a2; }

private:
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

} // namespace Dsp
