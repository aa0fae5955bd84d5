#pragma once

#include "InputFilterShelf.h"

// Input kind 3: a bass cut that eases off towards full drive, flat at the top.
class InputFilterHighGain : public InputFilterShelf
{
protected:
    double cornerFor (double v) const noexcept override;
    double gainDbFor (double v) const noexcept override;
};
