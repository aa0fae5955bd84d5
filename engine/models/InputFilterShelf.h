#pragma once

#include "BiquadLowShelf.h"
#include "InputFilter.h"

// Base of the low-shelf input kinds: a shelf (slope 0.5) whose corner and cut follow curves of
// v = 10 x^2; the kinds supply the curves.
class InputFilterShelf : public InputFilter
{
public:
    void setValue (double x) noexcept override;
    void process (double& sample) noexcept override { sample = shelf.processSample (0, sample); }
    Kind getKind() const noexcept override { return Kind::shelf; }

    Dsp::BiquadLowShelf<1> shelf;

protected:
    virtual double cornerFor (double v) const noexcept = 0;
    virtual double gainDbFor (double v) const noexcept = 0;
};
