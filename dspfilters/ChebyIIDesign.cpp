#include "ChebyIIDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace Dsp
{

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;
    using Complex = std::complex<double>;

    // s -> z with s = 2 (z - 1) / (z + 1) (unit sample period).
    Complex bilinear (Complex s) noexcept { return (2.0 + s) / (2.0 - s); }

    // Section with the given z-plane zero and pole pairs (or single real ones), unity gain at DC.
    void setSection (Biquad& section, Complex zero, Complex pole, bool pair) noexcept
    {
        double b0 = 1.0, b1, b2, a1, a2;

        if (pair)
        {
            b1 = -2.0 * zero.real();
            b2 = std::norm (zero);
            a1 = -2.0 * pole.real();
            a2 = std::norm (pole);
        }
        else
        {
            b1 = -zero.real();
            b2 = 0.0;
            a1 = -pole.real();
            a2 = 0.0;
        }

        const double k = (1.0 + a1 + a2) / (b0 + b1 + b2);
        section.setCoefficients (k * b0, k * b1, k * b2, 1.0, a1, a2);
    }
}

int ChebyIIDesign::designLowPass (int order, double sampleRate, double cutoffFrequency, double stopBandDb,
                                  Biquad* sections, int maxSections) noexcept
{
    if (sections == nullptr || maxSections <= 0)
        return 0;

    const double fc = cutoffFrequency / sampleRate;
    const int n = std::clamp (order, 1, 2 * maxSections);

    if (! (fc > 0.0 && fc < 0.5) || ! (stopBandDb > 0.0))
    {
        sections[0].setIdentity();
        return 1;
    }

    // Prototype with the stop-band edge at 1 rad/s, scaled to the prewarped cutoff.
    const double warped = 2.0 * std::tan (pi * fc);
    const double eps = 1.0 / std::sqrt (std::pow (10.0, stopBandDb / 10.0) - 1.0);
    const double mu = std::asinh (1.0 / eps) / n;

    int used = 0;

    for (int k = 0; k < n / 2; ++k)
    {
        const double theta = pi * (2.0 * k + 1.0) / (2.0 * n);
        const Complex typeOne (-std::sinh (mu) * std::sin (theta), std::cosh (mu) * std::cos (theta));
        const Complex pole = warped / typeOne;
        const Complex zero (0.0, warped / std::cos (theta));

        setSection (sections[used++], bilinear (zero), bilinear (pole), true);
    }

    if ((n & 1) != 0)
    {
        // The real pole of an odd order; its zero lies at infinity, i.e. z = -1.
        const Complex pole = warped / Complex (-std::sinh (mu), 0.0);
        setSection (sections[used++], Complex (-1.0, 0.0), bilinear (pole), false);
    }

    return used;
}

} // namespace Dsp
