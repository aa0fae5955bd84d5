/*
 * Generates procedural surface images pixel by pixel from ImageNoise layers and draws small lit
 * hardware and edge effects into a Graphics context. Each texture adds fixed offsets to its seed
 * so that each noise layer is different, yet the same seed gives the same image again. Per-pixel
 * brightness factors multiply the base colour and are saturated to bytes by toByte. The drawing
 * helpers stack strokes and gradients in a fixed order, later ones painting over earlier ones, and
 * save and restore the Graphics state wherever they clip. drawScrew uses drawChromeDisc, and
 * drawPiping uses shade.
 */
#include "MaterialPainter.h"
#include "ImageNoise.h"

#include <cmath>
#include <vector>

namespace
{
    // Out-of-range values saturate rather than wrap: 1.2 rounds to 306 and is clamped to 255, and
    // negative values become 0.
    juce::uint8 toByte (float v) noexcept
    {
        return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v * 255.0f));
    }

    // Textures built as RGB images are opaque, so only the three channels are written.
    void setRgb (juce::Image::BitmapData& data, int x, int y, float r, float g, float b)
    {
        data.setPixelColour (x, y, juce::Colour (toByte (r), toByte (g), toByte (b)));
    }

    // Hermite ease between the two edges; edge0 must differ from edge1. With edges 2 and 4, x 3
    // gives t 0.5 and a result of 0.5, and x at or past an edge gives exactly 0 or 1.
    float smoothStep (float edge0, float edge1, float x) noexcept
    {
        const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
        return t * t * (3.0f - 2.0f * t);
    }
}

juce::Colour MaterialPainter::mix (juce::Colour a, juce::Colour b, float t)
{
    // Clamping t stops the mix from extrapolating past either colour.
    return a.interpolatedWith (b, juce::jlimit (0.0f, 1.0f, t));
}

juce::Colour MaterialPainter::shade (juce::Colour c, float factor)
{
    // A factor above 1 brightens until a channel saturates. Red 200 with factor 0.62 becomes 124.
    auto scale = [factor] (juce::uint8 v) { return toByte ((float) v / 255.0f * factor); };
    return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
}

juce::Image MaterialPainter::makeTolex (int width, int height, juce::Colour base, float cellSize, juce::uint32 seed)
{
    // Height field of pebbles, then lit from the top left by its slope.
    std::vector<float> field ((size_t) (width + 2) * (size_t) (height + 2));
    // Maps x and y from -1 to width or height onto the padded buffer, so the diagonal neighbours
    // read in the lighting pass exist even on the image border.
    auto at = [&] (int x, int y) -> float& { return field[(size_t) (y + 1) * (size_t) (width + 2) + (size_t) (x + 1)]; };

    for (int y = -1; y <= height; ++y)
    {
        for (int x = -1; x <= width; ++x)
        {
            const auto fx = (float) x / cellSize, fy = (float) y / cellSize;
            // The scaled cellular value is capped at 1, so pebble never drops below 0, and
            // squaring it below sharpens the falloff of each pebble.
            const auto pebble = 1.0f - juce::jmin (1.0f, ImageNoise::cellular (fx, fy, seed) * 1.25f);
            const auto fine = ImageNoise::fractal ((float) x * 0.7f, (float) y * 0.7f, 2, seed + 3u);
            at (x, y) = pebble * pebble * 0.8f + fine * 0.2f;
        }
    }

    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    const auto r = base.getFloatRed(), g = base.getFloatGreen(), b = base.getFloatBlue();

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Height difference along the top-left to bottom-right diagonal. A positive value
            // brightens the pixel and a negative one darkens it.
            const auto slope = (at (x - 1, y - 1) - at (x + 1, y + 1));
            const auto wear = ImageNoise::fractal ((float) x * 0.01f, (float) y * 0.01f, 3, seed + 11u) - 0.5f;
            // The height term is centred on 0.4. With slope 0.2, height 0.4 and wear 0, k is 1.11.
            const auto k = 1.0f + slope * 0.55f + (at (x, y) - 0.4f) * 0.12f + wear * 0.10f;
            // Adds the same amount to all three channels, only where slope is positive, so bright
            // slopes move towards white instead of only scaling the base hue.
            const auto lift = juce::jmax (0.0f, slope) * 0.05f;
            setRgb (data, x, y, r * k + lift, g * k + lift, b * k + lift);
        }
    }

    return image;
}

juce::Image MaterialPainter::makeBrushedMetal (int width, int height, juce::Colour base, float strength, juce::uint32 seed)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    const auto r = base.getFloatRed(), g = base.getFloatGreen(), b = base.getFloatBlue();

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto fy = (float) y;
            // The x frequencies are much lower than the per-row y steps, so the value changes
            // slowly along a row and quickly from row to row, which makes streaks that run along
            // x. The three weights add up to 1.
            const auto streak = 0.55f * ImageNoise::value ((float) x * 0.004f, fy * 1.3f, seed)
                              + 0.30f * ImageNoise::value ((float) x * 0.03f, fy * 2.1f, seed + 1u)
                              + 0.15f * ImageNoise::hash (x, y, seed + 2u);
            // Streak is centred on 0.5: a streak of 1 with strength 1 gives k 1.11, and strength 0
            // gives the flat base colour.
            const auto k = 1.0f + (streak - 0.5f) * 0.22f * strength;
            setRgb (data, x, y, r * k, g * k, b * k);
        }
    }

    return image;
}

juce::Image MaterialPainter::makeGrilleCloth (int width, int height, juce::Colour warp, juce::Colour weft, juce::uint32 seed)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    // The image is split into 4-pixel cells, and each cell shows one thread crossing over the
    // other.
    constexpr int pitch = 4; // one thread bundle

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto cellX = x / pitch, cellY = y / pitch;
            // Pixel-centre position inside the cell: with pitch 4, x % 4 of 0 gives 0.125 and 3
            // gives 0.875.
            const auto u = ((float) (x % pitch) + 0.5f) / (float) pitch;
            const auto v = ((float) (y % pitch) + 0.5f) / (float) pitch;
            // Checkerboard parity: neighbouring cells swap which thread lies on top, which gives
            // the basket weave.
            const bool horizontalOnTop = ((cellX + cellY) & 1) == 0;

            // The thread on top is round across its width; the one beneath shows in the seams.
            const auto across = horizontalOnTop ? v : u;
            const auto along = horizontalOnTop ? u : v;
            const auto roundness = std::sin (across * juce::MathConstants<float>::pi);
            const auto seam = 0.55f + 0.45f * std::sin (along * juce::MathConstants<float>::pi);
            // The thread tone is hashed only from the row (weft) or the column (warp), so a whole
            // thread keeps one tone across every cell it crosses.
            const auto thread = horizontalOnTop ? ImageNoise::hash (0, cellY, seed) : ImageNoise::hash (cellX, 0, seed + 5u);
            const auto slub = horizontalOnTop ? ImageNoise::value ((float) x * 0.05f, (float) cellY * 3.1f, seed + 17u)
                                              : ImageNoise::value ((float) cellX * 3.1f, (float) y * 0.05f, seed + 19u);
            const auto colour = horizontalOnTop ? weft : warp;

            const auto fibre = ImageNoise::hash (x, y, seed + 9u) - 0.5f;
            const auto fold = ImageNoise::fractal ((float) x * 0.006f, (float) y * 0.006f, 3, seed + 13u) - 0.5f;
            // For a middle pixel, roundness is about 0.924 and seam about 0.966, which gives a
            // first factor near 1.01. The edge pixels fall to about 0.67, and that produces the
            // dark grooves.
            const auto k = (0.46f + 0.62f * roundness * seam) * (0.84f + 0.16f * thread + 0.16f * slub) + fibre * 0.10f + fold * 0.16f;
            setRgb (data, x, y, colour.getFloatRed() * k, colour.getFloatGreen() * k, colour.getFloatBlue() * k);
        }
    }

    return image;
}

juce::Image MaterialPainter::makeMetalMesh (int width, int height, juce::Colour base, juce::uint32 seed)
{
    // ARGB and cleared, because the hole alpha is written per pixel.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    constexpr float pitch = 7.0f, holeRadius = 2.55f;
    // Holes sit on staggered rows whose spacing is pitch times √3/2, so every hole has six
    // equidistant neighbours.
    const auto rowHeight = pitch * 0.8660254f;

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto px = (float) x + 0.5f, py = (float) y + 0.5f;
            const auto row = (int) std::floor (py / rowHeight);
            float best = 1.0e9f, bestDx = 0.0f, bestDy = 0.0f;

            // Checks three rows and three columns around the pixel, which is enough to find the
            // nearest hole centre on a staggered grid; best starts large so that the first
            // candidate always wins.
            for (int j = row - 1; j <= row + 1; ++j)
            {
                const auto offset = (j & 1) ? pitch * 0.5f : 0.0f;
                // The column is worked out again for each row because odd rows are shifted by half
                // a pitch.
                const auto col = std::floor ((px - offset) / pitch);

                for (int i = -1; i <= 1; ++i)
                {
                    const auto hx = (col + (float) i + 0.5f) * pitch + offset;
                    const auto hy = ((float) j + 0.5f) * rowHeight;
                    const auto dx = px - hx, dy = py - hy;
                    const auto d = dx * dx + dy * dy;

                    if (d < best)
                    {
                        best = d;
                        bestDx = dx;
                        bestDy = dy;
                    }
                }
            }

            const auto distance = std::sqrt (best);
            // The hole is fully transparent within 1.95 pixels of its centre and fully opaque
            // beyond 3.15, with a smooth edge between.
            const auto hole = 1.0f - smoothStep (holeRadius - 0.6f, holeRadius + 0.6f, distance);
            // The lower-right rim of each hole catches the light.
            const auto rim = smoothStep (holeRadius - 0.2f, holeRadius + 1.2f, distance) * (1.0f - smoothStep (holeRadius + 1.2f, holeRadius + 2.2f, distance));
            // Equals √2 times the cosine of the angle between the pixel's offset and the
            // down-right diagonal, so it ranges about ±1.41 and darkens the upper-left part of the
            // rim as much as it lights the lower right.
            const auto lit = (bestDx + bestDy) / (distance + 0.001f);
            const auto grain = ImageNoise::hash (x, y, seed) * 0.08f;
            // The -0.04 offsets the grain, so a grain value of 0.5 leaves k at 1.
            const auto k = 1.0f + rim * lit * 0.45f + grain - 0.04f;
            // The channels are clamped to 0..1 before building the colour, and alpha is the
            // inverse of the hole mask.
            const auto colour = juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, base.getFloatRed() * k),
                                                             juce::jlimit (0.0f, 1.0f, base.getFloatGreen() * k),
                                                             juce::jlimit (0.0f, 1.0f, base.getFloatBlue() * k),
                                                             1.0f - hole);
            data.setPixelColour (x, y, colour);
        }
    }

    return image;
}

juce::Image MaterialPainter::makePowderCoat (int width, int height, juce::Colour base, float strength, juce::uint32 seed)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto speckle = ImageNoise::hash (x, y, seed) - 0.5f;
            const auto orange = ImageNoise::fractal ((float) x * 0.25f, (float) y * 0.25f, 2, seed + 1u) - 0.5f;
            // Strength 0 gives the flat base colour; the speckle varies per pixel and the
            // orange-peel fractal varies over several pixels.
            const auto k = 1.0f + (speckle * 0.10f + orange * 0.14f) * strength;
            setRgb (data, x, y, base.getFloatRed() * k, base.getFloatGreen() * k, base.getFloatBlue() * k);
        }
    }

    return image;
}

juce::Image MaterialPainter::makeCarpet (int width, int height, juce::Colour base, juce::uint32 seed)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto loops = ImageNoise::fractal ((float) x * 0.45f, (float) y * 0.45f, 3, seed);
            const auto fibre = ImageNoise::hash (x, y, seed + 3u);
            // Loops and fibre of 0.5 give k 0.975, so the carpet sits just below the base colour
            // on average.
            const auto k = 0.75f + loops * 0.45f + (fibre - 0.5f) * 0.25f;
            setRgb (data, x, y, base.getFloatRed() * k, base.getFloatGreen() * k, base.getFloatBlue() * k);
        }
    }

    return image;
}

void MaterialPainter::drawClipped (juce::Graphics& g, const juce::Image& image, const juce::Path& clip, juce::Point<int> origin)
{
    // The saved state restores the clip and opacity on return, so callers keep their own clip.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (clip);
    // Opacity is forced to 1 because drawImageAt draws with the current opacity; the image is
    // drawn at its own size without scaling.
    g.setOpacity (1.0f);
    g.drawImageAt (image, origin.x, origin.y);
}

void MaterialPainter::drawPiping (juce::Graphics& g, const juce::Path& outline, juce::Colour colour, float thickness)
{
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // Four passes, each painting over the last: a wider shadow offset down and right, the darkened
    // full-width cord, a narrower core in the full colour shifted up and left, and a thin white
    // highlight of at least 0.6 pixels.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.strokePath (outline, juce::PathStrokeType (thickness + 1.6f), juce::AffineTransform::translation (0.6f, 1.2f));
    g.setColour (shade (colour, 0.62f));
    g.strokePath (outline, stroke);
    g.setColour (colour);
    g.strokePath (outline, juce::PathStrokeType (thickness * 0.62f), juce::AffineTransform::translation (-0.25f, -0.35f));
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.strokePath (outline, juce::PathStrokeType (juce::jmax (0.6f, thickness * 0.2f)), juce::AffineTransform::translation (-0.5f, -0.7f));
}

void MaterialPainter::drawInnerShadow (juce::Graphics& g, const juce::Path& area, float depth, float alpha)
{
    juce::Graphics::ScopedSaveState state (g);
    // Clipping to the area means that only the inner halves of the strokes show.
    g.reduceClipRegion (area);

    // Successively thinner strokes shifted down-right leave a soft shade along the top-left edge.
    const int steps = juce::jmax (1, (int) std::ceil (depth));

    // Runs from the widest, faintest and most shifted stroke to the narrowest and darkest. With
    // depth 6 and alpha 0.5 there are 6 strokes, from 12 pixels wide at alpha 0.05 and shifted
    // (2.1, 3.0) down to 2 pixels wide at alpha about 0.43.
    for (int i = steps; i >= 1; --i)
    {
        const auto t = (float) i / (float) steps;
        g.setColour (juce::Colours::black.withAlpha (alpha * (1.0f - t) * 0.9f + alpha * 0.1f));
        g.strokePath (area, juce::PathStrokeType (2.0f * (float) i), juce::AffineTransform::translation (t * depth * 0.35f, t * depth * 0.5f));
    }
}

void MaterialPainter::drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle)
{
    // The shadow disc is offset (0.6, 1.0) beneath the chrome head.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (centre.x - radius + 0.6f, centre.y - radius + 1.0f, radius * 2.0f, radius * 2.0f);
    drawChromeDisc (g, centre, radius, 0.6f);

    // Slots are at least 1 pixel wide and reach 0.72 of the radius either side of the centre.
    const auto slotWidth = juce::jmax (1.0f, radius * 0.24f);
    const auto length = radius * 0.72f;

    for (int i = 0; i < 2; ++i)
    {
        // Two passes a quarter turn apart give the cross. Each slot is drawn first as a faint
        // light line offset half a pixel down-right, then as a dark line over it, which leaves a
        // lit lower edge.
        const auto angle = slotAngle + (float) i * juce::MathConstants<float>::halfPi;
        const juce::Line<float> slot (centre.getPointOnCircumference (length, angle),
                                      centre.getPointOnCircumference (length, angle + juce::MathConstants<float>::pi));
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.drawLine (slot.getStartX() + 0.5f, slot.getStartY() + 0.5f,
                    slot.getEndX() + 0.5f, slot.getEndY() + 0.5f, slotWidth);
        g.setColour (juce::Colour (0xff2a2a2a));
        g.drawLine (slot, slotWidth);
    }
}

void MaterialPainter::drawHexNut (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    // Vertices start at 30 degrees in JUCE's clockwise-from-up angle convention, which puts a
    // vertex at 3 and 9 o'clock and flat edges at the top and bottom.
    auto hexagon = [&] (float r)
    {
        juce::Path p;

        for (int i = 0; i < 6; ++i)
        {
            const auto point = centre.getPointOnCircumference (r, juce::MathConstants<float>::pi / 6.0f + (float) i * juce::MathConstants<float>::pi / 3.0f);

            if (i == 0)
                p.startNewSubPath (point);
            else
                p.lineTo (point);
        }

        p.closeSubPath();
        return p;
    };

    const auto outer = hexagon (radius);
    // For radius 17 the shadow radius is 7 and its offset is (1, 4).
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), juce::roundToInt (radius * 0.35f) + 1,
                      { 1, juce::roundToInt (radius * 0.15f) + 1 }).drawForPath (g, outer);

    // The chamfered rim: each of six facets lit by how much it faces the top left.
    for (int i = 0; i < 6; ++i)
    {
        const auto a0 = juce::MathConstants<float>::pi / 6.0f + (float) i * juce::MathConstants<float>::pi / 3.0f;
        const auto a1 = a0 + juce::MathConstants<float>::pi / 3.0f;
        // -π/4 points up and left. The facet centred at 300 degrees gets cos 15°, about 0.97, and
        // grey 0.87; the opposite facet at 120 degrees gets grey 0.17.
        const auto facing = std::cos ((a0 + a1) * 0.5f - (-juce::MathConstants<float>::pi / 4.0f));
        juce::Path facet;
        facet.startNewSubPath (centre.getPointOnCircumference (radius, a0));
        facet.lineTo (centre.getPointOnCircumference (radius, a1));
        facet.lineTo (centre.getPointOnCircumference (radius * 0.8f, a1));
        facet.lineTo (centre.getPointOnCircumference (radius * 0.8f, a0));
        facet.closeSubPath();
        g.setColour (juce::Colour::greyLevel (juce::jlimit (0.0f, 1.0f, 0.52f + 0.36f * facing)));
        g.fillPath (facet);
    }

    // The inner face covers the facets' inner edges, and the outer stroke is drawn last so that it
    // sits on top of everything.
    const auto face = hexagon (radius * 0.8f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe9ebee), centre.x - radius, centre.y - radius,
                                             juce::Colour (0xff6d7177), centre.x + radius, centre.y + radius, false));
    g.fillPath (face);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.strokePath (outer, juce::PathStrokeType (0.8f));
}

void MaterialPainter::drawChromeDisc (juce::Graphics& g, juce::Point<float> centre, float radius, float dome)
{
    const juce::Rectangle<float> area (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);

    // Radial gradient centred up and left of the disc's centre, reaching its darkest at the
    // lower-right point; the two stops in between shape the metal falloff.
    juce::ColourGradient body (juce::Colour (0xfff4f6f8), centre.x - radius * 0.45f, centre.y - radius * 0.55f,
                               juce::Colour (0xff4a4e54), centre.x + radius * 0.9f, centre.y + radius * 0.9f, true);
    body.addColour (0.45, juce::Colour (0xffb9bec4));
    body.addColour (0.8, juce::Colour (0xff80858c));
    g.setGradientFill (body);
    g.fillEllipse (area);

    // A reflected horizon line keeps the metal from looking like plastic.
    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addEllipse (area);
        g.reduceClipRegion (clip);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.0f), 0.0f, centre.y - radius * 0.15f,
                                                 juce::Colour (0xff2e3238).withAlpha (0.45f), 0.0f, centre.y + radius * 0.25f, false));
        // The rect starts 0.15 of the radius above the centre. Below 0.25 of the radius under the
        // centre, the gradient holds its end colour, so the whole lower part stays darkened.
        g.fillRect (area.withTop (centre.y - radius * 0.15f));
    }

    // Dome 0 skips the highlight; its alpha grows with dome.
    if (dome > 0.0f)
    {
        const auto hr = radius * 0.42f;
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.85f * dome), centre.x - radius * 0.35f, centre.y - radius * 0.4f,
                                                 juce::Colours::white.withAlpha (0.0f), centre.x - radius * 0.35f + hr, centre.y - radius * 0.4f, true));
        // The ellipse's half-width equals the gradient radius, so the highlight fades to clear at
        // its left and right edges.
        g.fillEllipse (centre.x - radius * 0.35f - hr, centre.y - radius * 0.4f - hr * 0.8f, hr * 2.0f, hr * 1.6f);
    }

    // Drawn last, the dark rim outlines the disc over the reflections.
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawEllipse (area.reduced (0.3f), 0.7f);
}
