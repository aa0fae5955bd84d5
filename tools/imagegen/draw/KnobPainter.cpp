/*
 * Paints rotary knobs for filmstrip frames. getPointerAngle turns a frame index into a pointer
 * angle over a 270-degree sweep. The paint functions then draw a shadow, a gradient skirt, grip
 * ridges, a domed face and a pointer at that angle, all scaled from a design radius: 22 units for
 * the amp knob, 14 for the pedal knob. The amp knob's colours come from a Finish, with black and
 * ivory as presets. All shading uses one fixed light direction, so in every frame only the
 * geometry turns while highlights stay put. The three frame functions fix size, centre and radius
 * for each strip.
 */
#include "KnobPainter.h"
#include "MaterialPainter.h"

#include <cmath>

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    // Angles run clockwise from 12 o'clock, as polar uses them, so -pi/4 points up and to the
    // left.
    constexpr float lightAngle = -pi / 4.0f; // light from the top left

    juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
    {
        // x uses sin and y uses minus cos, so angle 0 points straight up and positive angles turn
        // clockwise. This is the convention JUCE's getPointOnCircumference uses in the icon.
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    // Grip ridges round the rim; they turn with the knob while the light stays put.
    void paintRidges (juce::Graphics& g, juce::Point<float> centre, float inner, float outer,
                      int count, float angle, float darkLevel, float litLevel)
    {
        for (int i = 0; i < count; ++i)
        {
            // Ridges start from the knob's angle, so they turn with the pointer.
            const auto a = angle + 2.0f * pi * (float) i / (float) count;
            // half is a quarter of the ridge pitch 2pi / count. A ridge spans half a pitch at the
            // inner radius, leaving equal gaps, and narrows to 0.8 of that at the rim.
            const auto half = pi / (float) count * 0.5f;
            // facing is 1 for a ridge pointing at the light and 0 for one opposite. The grey moves
            // linearly between the dark and lit levels.
            const auto facing = 0.5f + 0.5f * std::cos (a - lightAngle);
            juce::Path ridge;
            ridge.startNewSubPath (polar (centre, inner, a - half));
            ridge.lineTo (polar (centre, outer, a - half * 0.8f));
            ridge.lineTo (polar (centre, outer, a + half * 0.8f));
            ridge.lineTo (polar (centre, inner, a + half));
            ridge.closeSubPath();
            g.setColour (juce::Colour::greyLevel (darkLevel + (litLevel - darkLevel) * facing));
            g.fillPath (ridge);
        }
    }

    juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
    {
        return { centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f };
    }
}

float KnobPainter::getPointerAngle (int frame)
{
    // Out-of-range frames are clamped to the ends. The first frame gives -135 degrees and the last
    // +135. frameCount must be at least 2, or this divides by zero.
    const auto position = (float) juce::jlimit (0, frameCount - 1, frame) / (float) (frameCount - 1);
    return juce::degreesToRadians (-135.0f + 270.0f * position);
}

KnobPainter::Finish KnobPainter::Finish::black()
{
    return { juce::Colour (0xff2c2c2e), juce::Colour (0xff050505),
             juce::Colour (0xff323236), juce::Colour (0xff18181a), juce::Colour (0xff0a0a0b),
             juce::Colour (0xfff4eedb), 0.05f, 0.36f };
}

KnobPainter::Finish KnobPainter::Finish::ivory()
{
    return { juce::Colour (0xffe9e3d2), juce::Colour (0xff8c8676),
             juce::Colour (0xfff6f2e6), juce::Colour (0xffd9d2bf), juce::Colour (0xffa59e8a),
             juce::Colour (0xff1b2a2c), 0.42f, 0.92f };
}

void KnobPainter::paintAmpKnob (juce::Graphics& g, juce::Point<float> c, float radius, float angle, const Finish& finish)
{
    // Drawn at radius 22, s = 1. The kelpin strip's radius 25 gives s ≈ 1.14.
    const auto s = radius / 22.0f;

    juce::Path skirt;
    skirt.addEllipse (circle (c, radius));
    // The shadow falls down and to the right, away from the top-left light.
    juce::DropShadow (juce::Colours::black.withAlpha (0.62f), juce::roundToInt (5.0f * s), { juce::roundToInt (1.0f * s), juce::roundToInt (3.0f * s) }).drawForPath (g, skirt);

    // Skirt and its ridged rim.
    g.setGradientFill (juce::ColourGradient (finish.skirtLight, c.x - radius, c.y - radius,
                                             finish.skirtDark, c.x + radius, c.y + radius, false));
    g.fillEllipse (circle (c, radius));
    // The ridges cover 0.80 to 0.985 of the radius. The face drawn next covers everything inside
    // 0.80, leaving only the rim band of ridges visible.
    paintRidges (g, c, radius * 0.80f, radius * 0.985f, 40, angle, finish.ridgeDark, finish.ridgeLit);

    // Top face: slightly domed.
    const auto faceRadius = radius * 0.80f;
    // The radial gradient is centred up and to the left, so the face looks domed towards the
    // light.
    juce::ColourGradient face (finish.faceLight, c.x - faceRadius * 0.6f, c.y - faceRadius * 0.7f,
                               finish.faceDark, c.x + faceRadius * 0.8f, c.y + faceRadius * 0.9f, true);
    face.addColour (0.5, finish.faceMid);
    g.setGradientFill (face);
    g.fillEllipse (circle (c, faceRadius));
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    // A dark outline with a faint light ring just inside gives the face a bevelled edge.
    g.drawEllipse (circle (c, faceRadius), 0.9f * s);
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.drawEllipse (circle (c, faceRadius - 0.9f * s), 0.7f * s);

    // Pointer line, with a hairline of shade beside it.
    const auto from = polar (c, radius * 0.47f, angle);
    // The pointer runs from 0.47 to 0.77 of the radius: clear of the cap (0.40) and inside the
    // face edge (0.80).
    const auto to = polar (c, radius * 0.77f, angle);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // The offset shade line is drawn first so the pointer covers most of it.
    g.drawLine ({ from.translated (0.5f * s, 0.8f * s), to.translated (0.5f * s, 0.8f * s) }, 2.6f * s);
    g.setColour (finish.pointer);
    juce::Path pointer;
    pointer.startNewSubPath (from);
    pointer.lineTo (to);
    g.strokePath (pointer, juce::PathStrokeType (2.5f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Spun aluminium cap: the spin marks catch the light in two opposite sectors.
    const auto capRadius = radius * 0.40f;
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillEllipse (circle (c.translated (0.3f * s, 0.7f * s), capRadius + 0.8f * s));
    // 90 sectors of 4 degrees each. The +0.01 rad below overlaps each one with the next to hide
    // seams.
    constexpr int sectors = 90;

    for (int i = 0; i < sectors; ++i)
    {
        const auto a0 = 2.0f * pi * (float) i / (float) sectors;
        const auto a1 = 2.0f * pi * (float) (i + 1) / (float) sectors + 0.01f;
        const auto mid = (a0 + a1) * 0.5f;
        // The cos(2x) term lights two opposite sectors, and the cos(x) term makes the side facing
        // the light the brighter. Facing the light the level is 0.90, opposite it 0.74, and at
        // right angles 0.38.
        const auto level = 0.60f + 0.22f * std::cos (2.0f * (mid - lightAngle)) + 0.08f * std::cos (mid - lightAngle);
        juce::Path sector;
        sector.addPieSegment (circle (c, capRadius), a0, a1, 0.0f);
        // Red and green are scaled slightly below blue for a cool metal tint.
        g.setColour (juce::Colour::fromFloatRGBA (level * 0.97f, level * 0.98f, level, 1.0f));
        g.fillPath (sector);
    }

    // This radial gradient darkens the cap evenly towards its edge.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.0f), c.x, c.y,
                                             juce::Colours::black.withAlpha (0.22f), c.x, c.y + capRadius, true));
    g.fillEllipse (circle (c, capRadius));
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.drawEllipse (circle (c, capRadius - 0.5f * s), 0.6f * s);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (circle (c, capRadius), 0.6f * s);

    // Soft sheen on the top left of the skirt.
    juce::Path sheen;
    // The arc covers lightAngle ± 0.9 rad, using the same clockwise-from-top angles.
    sheen.addCentredArc (c.x, c.y, radius * 0.9f, radius * 0.9f, 0.0f, lightAngle - 0.9f, lightAngle + 0.9f, true);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.strokePath (sheen, juce::PathStrokeType (radius * 0.12f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void KnobPainter::paintPedalKnob (juce::Graphics& g, juce::Point<float> c, float radius, float angle)
{
    // drawPedalKnobFrame passes radius 14, so s = 1.
    const auto s = radius / 14.0f;

    juce::Path skirt;
    skirt.addEllipse (circle (c, radius));
    juce::DropShadow (juce::Colours::black.withAlpha (0.65f), juce::roundToInt (4.0f * s), { juce::roundToInt (1.0f * s), juce::roundToInt (2.0f * s) }).drawForPath (g, skirt);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff303033), c.x - radius, c.y - radius,
                                             juce::Colour (0xff060606), c.x + radius, c.y + radius, false));
    g.fillEllipse (circle (c, radius));
    // The pedal knob has no Finish, so its ridge count and grey levels are fixed here.
    paintRidges (g, c, radius * 0.80f, radius * 0.98f, 28, angle, 0.05f, 0.34f);

    const auto faceRadius = radius * 0.80f;
    juce::ColourGradient face (juce::Colour (0xff38383c), c.x - faceRadius * 0.6f, c.y - faceRadius * 0.7f,
                               juce::Colour (0xff0b0b0c), c.x + faceRadius * 0.8f, c.y + faceRadius * 0.9f, true);
    face.addColour (0.5, juce::Colour (0xff1b1b1d));
    g.setGradientFill (face);
    g.fillEllipse (circle (c, faceRadius));
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawEllipse (circle (c, faceRadius), 0.8f * s);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawEllipse (circle (c, faceRadius - 0.8f * s), 0.6f * s);

    juce::Path pointer;
    // The pointer starts at 0.18 of the radius, close to the centre, because this knob has no cap.
    pointer.startNewSubPath (polar (c, radius * 0.18f, angle));
    pointer.lineTo (polar (c, radius * 0.76f, angle));
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // The shade is the same path shifted by a transform, drawn before the light pointer.
    g.strokePath (pointer, juce::PathStrokeType (2.2f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (0.4f * s, 0.7f * s));
    g.setColour (juce::Colour (0xfff7f7f2));
    g.strokePath (pointer, juce::PathStrokeType (2.0f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Image KnobPainter::drawAmpKnobFrame (int frame)
{
    juce::Image image (juce::Image::ARGB, ampKnobSize, ampKnobSize, true);
    juce::Graphics g (image);
    // At radius 22, s = 1, the design scale. The omitted Finish argument takes its default.
    paintAmpKnob (g, { 30.0f, 30.0f }, 22.0f, getPointerAngle (frame));
    return image;
}

juce::Image KnobPainter::drawKelpinKnobFrame (int frame)
{
    juce::Image image (juce::Image::ARGB, kelpinKnobSize, kelpinKnobSize, true);
    juce::Graphics g (image);
    // The kelpin strip uses the same knob at radius 25 with the ivory finish.
    paintAmpKnob (g, { 35.0f, 35.0f }, 25.0f, getPointerAngle (frame), Finish::ivory());
    return image;
}

juce::Image KnobPainter::drawPedalKnobFrame (int frame)
{
    juce::Image image (juce::Image::ARGB, pedalKnobSize, pedalKnobSize, true);
    juce::Graphics g (image);
    // The pedal knob is drawn at its design radius of 14.
    paintPedalKnob (g, { 20.0f, 20.0f }, 14.0f, getPointerAngle (frame));
    return image;
}
