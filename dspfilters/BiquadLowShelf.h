#pragma once

#include "BiquadFilter.h"

namespace Dsp
{

// Low shelf: gainDb below cornerHz, unity above.
template <int Channels>
class BiquadLowShelf : public BiquadFilter<Channels>
{
public:
    void setup (double sampleRate, double cornerHz, double gainDb, double shelfSlope) noexcept
    {
        this->biquad.setLowShelf (sampleRate, cornerHz, gainDb, shelfSlope);
    }
};

} // namespace Dsp
