#pragma once

#include <juce_core/juce_core.h>

// Deterministic noise for textures: the same arguments give the same value on every run.
class ImageNoise
{
public:
    // A value in [0, 1) for one lattice point.
    static float hash (int x, int y, juce::uint32 seed) noexcept;

    // Smoothly interpolated lattice noise in [0, 1).
    static float value (float x, float y, juce::uint32 seed) noexcept;

    // Several octaves of value noise, each twice as fine and half as strong; in [0, 1).
    static float fractal (float x, float y, int octaves, juce::uint32 seed) noexcept;

    // Distance to the nearest jittered feature point, in cells (about 0 to 1): pebbled leather.
    static float cellular (float x, float y, juce::uint32 seed) noexcept;
};
