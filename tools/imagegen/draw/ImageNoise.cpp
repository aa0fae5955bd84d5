/*
 * Texture noise derived from an integer hash of lattice coordinates and a seed, with no stored
 * state. value blends the hashes of four cell corners. fractal sums octaves of value. cellular
 * measures the distance to one hashed point in each nearby cell.
 */
#include "ImageNoise.h"

#include <cmath>

float ImageNoise::hash (int x, int y, juce::uint32 seed) noexcept
{
    auto h = (juce::uint32) x * 374761393u + (juce::uint32) y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // The low 24 bits over 2^24 give an exact float in [0, 1).
    return (float) (h & 0xffffffu) / 16777216.0f;
}

float ImageNoise::value (float x, float y, juce::uint32 seed) noexcept
{
    const auto x0 = (int) std::floor (x);
    const auto y0 = (int) std::floor (y);
    auto fx = x - (float) x0;
    auto fy = y - (float) y0;
    // The smoothstep 3f² - 2f³ flattens the slope at lattice points, hiding the grid.
    fx = fx * fx * (3.0f - 2.0f * fx);
    fy = fy * fy * (3.0f - 2.0f * fy);

    const auto a = hash (x0, y0, seed);
    const auto b = hash (x0 + 1, y0, seed);
    const auto c = hash (x0, y0 + 1, seed);
    const auto d = hash (x0 + 1, y0 + 1, seed);
    // Bilinear blend of the corners: fx = fy = 0 gives a, and fx = fy = 1 gives d.
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

float ImageNoise::fractal (float x, float y, int octaves, juce::uint32 seed) noexcept
{
    float sum = 0.0f, amplitude = 0.5f, norm = 0.0f;

    for (int i = 0; i < octaves; ++i)
    {
        // A distinct seed per octave keeps the layers from repeating one pattern.
        sum += amplitude * value (x, y, seed + (juce::uint32) i * 101u);
        norm += amplitude;
        x *= 2.0f;
        y *= 2.0f;
        amplitude *= 0.5f;
    }

    return sum / norm;
}

float ImageNoise::cellular (float x, float y, juce::uint32 seed) noexcept
{
    const auto cx = (int) std::floor (x);
    const auto cy = (int) std::floor (y);
    // 4 exceeds any squared distance that can win: the point in the pixel's own cell is at most √2
    // away.
    float best = 4.0f;

    // The nearest point may lie in a neighbouring cell, so all nine cells are checked.
    for (int j = -1; j <= 1; ++j)
    {
        for (int i = -1; i <= 1; ++i)
        {
            const auto px = (float) (cx + i) + hash (cx + i, cy + j, seed);
            // The seed offset keeps the y jitter apart from the x jitter.
            const auto py = (float) (cy + j) + hash (cx + i, cy + j, seed + 7u);
            const auto dx = px - x, dy = py - y;
            best = juce::jmin (best, dx * dx + dy * dy);
        }
    }

    return std::sqrt (best);
}
