/*
 * Sets a high-pass corner that falls quadratically with drive: 4000 Hz at x 0, 1450 Hz at 0.5, 600
 * Hz at 1.
 */
#include "InputFilterRudovoDiz.h"

void InputFilterRudovoDiz::setValue (double x) noexcept
{
    level = x;
    cornerHz = (1.0 - x) * (1.0 - x) * 3400.0 + 600.0;
    highPass.setHighPass (cornerHz, rate);
}
