#pragma once

#include "Biquad.h"

namespace Dsp
{

// State of one second-order section run in direct form II: w = x - a1 w1 - a2 w2, y = b0 w + b1 w1 + b2 w2.
class DirectFormII
{
public:
    void reset() noexcept { v1 = v2 = 0.0; }

    double process (double x, const Biquad& s) noexcept
    {
        const double w = x - s.getA1() * v1 - s.getA2() * v2;
        const double y = s.getB0() * w + s.getB1() * v1 + s.getB2() * v2;
        v2 = v1;
        v1 = w;
        return y;
    }

private:
    double v1 = 0.0, v2 = 0.0;
};

} // namespace Dsp
