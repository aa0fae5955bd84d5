/*
 * Sets first-order coefficients b0, b1 and a1 from a cutoff and a rate; both filters share the
 * pole d = exp(-2 pi frequency / rate).
 */
#include "FirstOrderFilter.h"

#include <cmath>

double FirstOrderFilter::pole (double frequency, double rate) noexcept
{
    // 1000 Hz at 48000 gives d near 0.877; the ratio is rounded to float first.
    const float ratio = (float) frequency / (float) rate;
    return std::exp (-2.0 * 3.141592653589793238462643383279502884 * (double) ratio);
}

void FirstOrderFilter::setLowPass (double frequency, double rate) noexcept
{
    const double d = pole (frequency, rate);
    b0 = 1.0 - d;
    b1 = 0.0;
    a1 = d;
}

void FirstOrderFilter::setHighPass (double frequency, double rate) noexcept
{
    const double d = pole (frequency, rate);
    b0 = (1.0 + d) / 2.0;
    b1 = -(1.0 + d) / 2.0;
    a1 = d;
}
