#pragma once

#include "InputFilterShelf.h"

// Input kind 2: a deep bass cut at high corners for low drive, easing to -3.25 dB below 900 Hz.
class InputFilterCrunch : public InputFilterShelf
{
protected:
    double cornerFor (double v) const noexcept override;
    double gainDbFor (double v) const noexcept override;
};
