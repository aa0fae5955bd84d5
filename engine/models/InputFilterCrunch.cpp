/*
 * Curves of v (0 .. 10) for the crunch shelf's corner in Hz and cut in dB; at v 0 the corner is
 * 15000 Hz and the cut 1 - 64 = -63 dB.
 */
#include "InputFilterCrunch.h"

#include <cmath>

double InputFilterCrunch::cornerFor (double v) const noexcept
{
    return 899.938927087152 + 14100.0610855761 * std::pow (0.0178004541663901, std::sqrt (v))
         + 1549.7708267355 * v / std::exp (std::pow (v, 1.25096632097358 + 1002.99272966155 * std::pow (0.0183815986072618, v)));
}

double InputFilterCrunch::gainDbFor (double v) const noexcept
{
    return std::pow (1.10075302780872, v) - 64.0000102624155 / std::exp (std::pow (0.936511286733256 * v, 0.389489311829953));
}
