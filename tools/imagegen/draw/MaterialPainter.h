#pragma once

#include <juce_graphics/juce_graphics.h>

// Surface textures and small hardware shared by the amp panels, the pedals and the icon.
class MaterialPainter
{
public:
    // Pebbled vinyl covering; cellSize is the pebble size in pixels.
    static juce::Image makeTolex (int width, int height, juce::Colour base, float cellSize, juce::uint32 seed);

    // Metal brushed along x; strength scales the streaks.
    static juce::Image makeBrushedMetal (int width, int height, juce::Colour base, float strength, juce::uint32 seed);

    // Basket-woven speaker cloth of two thread colours.
    static juce::Image makeGrilleCloth (int width, int height, juce::Colour warp, juce::Colour weft, juce::uint32 seed);

    // Perforated steel with round holes on a hexagonal pitch; the holes are transparent.
    static juce::Image makeMetalMesh (int width, int height, juce::Colour base, juce::uint32 seed);

    // Fine powder-coat speckle over a flat colour.
    static juce::Image makePowderCoat (int width, int height, juce::Colour base, float strength, juce::uint32 seed);

    // Hook-and-loop carpet of a pedalboard.
    static juce::Image makeCarpet (int width, int height, juce::Colour base, juce::uint32 seed);

    // Draws the image at its own size with its top-left corner at origin, inside clip only.
    static void drawClipped (juce::Graphics& g, const juce::Image& image, const juce::Path& clip,
                             juce::Point<int> origin = {});

    // A round cord along the outline, lit from the top left.
    static void drawPiping (juce::Graphics& g, const juce::Path& outline, juce::Colour colour, float thickness);

    // A shadow cast inwards from the outline's edge: the area looks recessed.
    static void drawInnerShadow (juce::Graphics& g, const juce::Path& area, float depth, float alpha);

    // A cross-head screw.
    static void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle);

    // A chrome hexagon nut seen from the front (flat face towards the viewer).
    static void drawHexNut (juce::Graphics& g, juce::Point<float> centre, float radius);

    // A polished disc or dome; dome > 0 gives a rounder highlight.
    static void drawChromeDisc (juce::Graphics& g, juce::Point<float> centre, float radius, float dome);

    // Colour mix helper: a + (b - a) * t.
    static juce::Colour mix (juce::Colour a, juce::Colour b, float t);

    // Scales the RGB channels by factor (clamped), keeping alpha.
    static juce::Colour shade (juce::Colour c, float factor);
};
