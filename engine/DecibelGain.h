#pragma once

#include <cmath>
#include <limits>

// 10^(dB / 20) in single precision, 0 at or below a floor (as juce::Decibels::decibelsToGain
// computes it); the last answer is kept, so a level that stays put costs no pow per block.
class DecibelGain
{
public:
    float toGain (float decibels, float floorDecibels) noexcept
    {
        if (decibels != lastDecibels || floorDecibels != lastFloor)
        {
            lastDecibels = decibels;
            lastFloor = floorDecibels;
            lastGain = decibels > floorDecibels ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
        }

        return lastGain;
    }

private:
    float lastDecibels = std::numeric_limits<float>::quiet_NaN();
    float lastFloor = std::numeric_limits<float>::quiet_NaN();
    float lastGain = 1.0f;
};
