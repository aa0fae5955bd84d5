#pragma once

#include "BiquadFilter.h"

namespace Dsp
{

// High shelf: gainDb above cornerHz, unity below.
template <int Channels>
class BiquadHighShelf : public BiquadFilter<Channels>
{
public:
    void setup (double sampleRate, double cornerHz, double gainDb, double shelfSlope) noexcept
    {
        this->biquad.setHighShelf (sampleRate, cornerHz, gainDb, shelfSlope);
    }
};

} // namespace Dsp
