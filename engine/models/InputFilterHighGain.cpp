/*
 * Curves of v (0 .. 10) for the high-gain shelf: at v 0 the corner is near 5000 Hz and the cut
 * about -60 dB; at v 10 the cut is about 0 dB.
 */
#include "InputFilterHighGain.h"

#include <cmath>

double InputFilterHighGain::cornerFor (double v) const noexcept
{
    return 0.00214917755903875 * std::pow (v, 6.0) + 393.178403183687 + 166.996875220576 / (0.0362499002619686 + v)
         + v * v * 1.09965224877834e-21 * std::pow (209.054691904321, v) - 9.19313961905175 * v;
}

double InputFilterHighGain::gainDbFor (double v) const noexcept
{
    return (3.67302525738676 * v - 36.7316847846717) / (std::pow (1.08197967906607 * v, 0.530518300496681) + 0.612194197731186);
}
