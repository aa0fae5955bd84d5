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

    // The two delayed values, for loops that keep them in locals.
    double getV1() const noexcept { return v1; }
    double getV2() const noexcept { return v2; }
    void setState (double newV1, double newV2) noexcept { v1 = newV1; v2 = newV2; }

private:
    double v1 = 0.0, v2 = 0.0;
};

// One section's coefficients and direct-form-II state as a plain value for a loop over a block,
// so that they stay in registers; the same arithmetic as DirectFormII::process.
struct SectionRun
{
    double b0, b1, b2, a1, a2, v1, v2;

    static SectionRun of (const Biquad& s, const DirectFormII& state) noexcept
    {
        return { s.getB0(), s.getB1(), s.getB2(), s.getA1(), s.getA2(), state.getV1(), state.getV2() };
    }

    void storeInto (DirectFormII& state) const noexcept { state.setState (v1, v2); }

    double process (double x) noexcept
    {
        const double w = x - a1 * v1 - a2 * v2;
        const double y = b0 * w + b1 * v1 + b2 * v2;
        v2 = v1;
        v1 = w;
        return y;
    }
};

} // namespace Dsp
