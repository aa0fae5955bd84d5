/*
 * Squares the drive into v from 0 to 10 (x 0.5 gives v 2.5), then sets the shelf from the kind's
 * curves.
 */
#include "InputFilterShelf.h"

void InputFilterShelf::setValue (double x) noexcept
{
    const double v = 0.0 + 10.0 * x * x;
    cornerHz = cornerFor (v);
    level = gainDbFor (v);
    shelf.setup ((double) rate, cornerHz, level, 0.5);
}
