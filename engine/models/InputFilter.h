#pragma once

// The filter between the first and second preamp stage, driven by the definition's drive value.
// Prepare: rate, then setValue. Process: process, one sample at a time. No reset: a new amp
// definition brings a new filter.
class InputFilter
{
public:
    virtual ~InputFilter() = default;

    // x is the definition's drive value (0 .. 1); recomputes the coefficients from x and rate.
    virtual void setValue (double x) noexcept = 0;

    // Filters one sample in place.
    virtual void process (double& sample) noexcept = 0;

    // Which class this is, for callers that run it directly: the high-pass
    // (InputFilterRudovoDiz), the shelf (InputFilterShelf) or the gain (InputFilterClean).
    enum class Kind { other, highPass, shelf, clean };
    virtual Kind getKind() const noexcept { return Kind::other; }

    double cornerHz = 0.0;
    double level = 0.0;
    int rate = 44100;
};
