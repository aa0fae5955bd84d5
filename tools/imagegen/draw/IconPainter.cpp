/*
 * Draws the application icon at any pixel size by scaling a 1024-unit design. First comes a
 * shadowed rounded tile filled with generated covering and darkened towards its corners, then
 * inset piping and a rim highlight. On top sit a ring of eleven scale ticks and an amp knob whose
 * pointer stands at one fixed frame. Ticks up to the pointer angle take the lit colour over a
 * wider glow. The two Style factories hold the colour sets of the two editions, and draw uses the
 * first by default.
 */
#include "IconPainter.h"
#include "KnobPainter.h"
#include "MaterialPainter.h"

#include <cmath>
#include <utility>

IconPainter::Style IconPainter::Style::vintorq()
{
    return { juce::Colour (0xff202023), juce::Colour (0xffff8a2a), juce::Colour (0xffd9c9a3),
             juce::Colour (0xffffb25a), juce::Colour (0xff4a4640), KnobPainter::Finish::black() };
}

IconPainter::Style IconPainter::Style::kelpin()
{
    return { juce::Colour (0xff16302e), juce::Colour (0xff39d6c0), juce::Colour (0xffe9e2cc),
             juce::Colour (0xff7ff5e2), juce::Colour (0xff3c4d4b), KnobPainter::Finish::ivory() };
}

juce::Image IconPainter::draw (int size, const Style& style)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    // s maps design units to pixels: at size 128, s = 0.125, so the 40-unit inset becomes 5 px and
    // the 200-unit corner 25 px.
    const auto s = (float) size / 1024.0f;
    const auto full = juce::Rectangle<float> (0.0f, 0.0f, (float) size, (float) size);
    const auto tile = full.reduced (40.0f * s);
    const auto corner = 200.0f * s;

    juce::Path shape;
    shape.addRoundedRectangle (tile, corner);
    // The +1 keeps the blur radius above zero at tiny sizes, where 30 * s rounds to 0.
    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), juce::roundToInt (30.0f * s) + 1, { 0, juce::roundToInt (12.0f * s) }).drawForPath (g, shape);

    // The fourth argument shrinks with the icon but is held at no less than 1.5.
    const auto tolex = MaterialPainter::makeTolex (size, size, style.covering, juce::jmax (1.5f, 6.0f * s), 7u);
    MaterialPainter::drawClipped (g, tolex, shape);

    {
        // The saved state restores the clip when the block ends, so the piping, ticks and knob
        // below are not clipped to the tile.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (shape);
        // The gradient is radial: the glow at the centre fades to black at the tile's top-left
        // corner, and the 0.55 stop keeps the middle nearly clear.
        juce::ColourGradient light (style.glow.withAlpha (0.28f), full.getCentreX(), full.getCentreY(),
                                    juce::Colours::black.withAlpha (0.55f), tile.getX(), tile.getY(), true);
        light.addColour (0.55, juce::Colours::black.withAlpha (0.05f));
        g.setGradientFill (light);
        g.fillRect (tile);
    }

    juce::Path piping;
    // The corner radius shrinks by the same 46 units as the inset, so the piping's curves stay
    // concentric with the tile's.
    piping.addRoundedRectangle (tile.reduced (46.0f * s), corner - 46.0f * s);
    MaterialPainter::drawPiping (g, piping, style.piping, juce::jmax (1.2f, 12.0f * s));
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.strokePath (shape, juce::PathStrokeType (juce::jmax (1.0f, 4.0f * s)));

    // Glowing scale round the knob, lit up to where the pointer stands.
    const auto centre = full.getCentre();
    const auto knobRadius = 250.0f * s;
    // The lit ticks and the knob pointer both take their angle from this one frame, so the two
    // always agree.
    const auto pointerFrame = 44;

    for (int i = 0; i <= 10; ++i)
    {
        // Eleven ticks from -135 to +135 degrees in 27-degree steps, the same sweep
        // getPointerAngle uses. Ticks 0, 5 and 10 are drawn thicker.
        const auto angle = juce::degreesToRadians (-135.0f + 27.0f * (float) i);
        // The 0.01 rad margin lets a tick exactly under the pointer count as lit despite rounding.
        const bool lit = angle <= KnobPainter::getPointerAngle (pointerFrame) + 0.01f;
        const auto from = centre.getPointOnCircumference (knobRadius + 40.0f * s, angle);
        const auto to = centre.getPointOnCircumference (knobRadius + 92.0f * s, angle);
        const auto thickness = ((i % 5) == 0 ? 26.0f : 18.0f) * s;

        juce::Path tick;
        tick.startNewSubPath (from);
        tick.lineTo (to);

        if (lit)
        {
            // Three passes from widest and faintest to narrowest and strongest build a soft halo
            // under a lit tick.
            for (auto [width, alpha] : { std::pair<float, float> { 3.2f, 0.07f }, { 2.4f, 0.10f }, { 1.7f, 0.16f } })
            {
                g.setColour (style.glow.withAlpha (alpha));
                g.strokePath (tick, juce::PathStrokeType (thickness * width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
        }

        // The solid tick goes last so it sits on top of its glow.
        g.setColour (lit ? style.litTick : style.unlitTick);
        g.strokePath (tick, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    KnobPainter::paintAmpKnob (g, centre, knobRadius, KnobPainter::getPointerAngle (pointerFrame), style.knob);
    return image;
}
