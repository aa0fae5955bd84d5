#pragma once

// The second edition's cabinet positions: the plain values of "cabSim_type" and the positions of
// the three-way cabinet switch.
namespace CabinetPosition
{
    enum Position { ampCabinet = 0, userFile = 1, noCabinet = 2 };

    // The position a plain value stands for: its integer part; the amp model's own cabinet for a
    // value below 0, from 3 up or not a number, none of which a host can set.
    inline Position of (float plainValue) noexcept
    {
        if (! (plainValue >= 0.0f && plainValue < 3.0f))
            return ampCabinet;

        return (Position) (int) plainValue;
    }
}
