/*
 * Draws the pedal switches and LED as images with JUCE graphics, using MaterialPainter for the
 * chrome and nut surfaces and LabelFont for the channel letters. Both toggle images come from
 * paintToggle, which lays out one toggle in the units of the 60 x 60 image and then scales and
 * tilts it. drawToggle passes scale 1 and tilt ±1, and drawThreeWay passes scale 2/3 and tilt +1,
 * 0 or -1. The lit LED image and paintLedSocket size their lenses from the same ledLensRadius, so
 * the lit lens covers the socket's unlit one.
 */
#include "SwitchPainter.h"
#include "LabelFont.h"
#include "MaterialPainter.h"

void SwitchPainter::paintToggle (juce::Graphics& g, juce::Point<float> c, float scale, float tilt)
{
    // Converts a length given for the 60 x 60 toggle into this drawing's scale; at scale 2/3 the
    // 12.5 nut radius becomes about 8.33.
    const auto u = [scale] (float v) { return v * scale; };

    MaterialPainter::drawHexNut (g, c, u (12.5f));

    // Threaded bushing and the dark pivot hole.
    MaterialPainter::drawChromeDisc (g, c, u (7.2f), 0.3f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));

    // Rings from radius 6.6 down in steps of 1.1 while above 4.0; at scale 1 that draws radii 6.6,
    // 5.5 and 4.4 across the bushing.
    for (float r = u (6.6f); r > u (4.0f); r -= u (1.1f))
        g.drawEllipse (c.x - r, c.y - r, r * 2.0f, r * 2.0f, 0.5f);

    // The pivot hole lies inside the innermost ring, so the lever's base is drawn over a dark
    // opening.
    g.setColour (juce::Colour (0xff111214));
    g.fillEllipse (c.x - u (3.4f), c.y - u (3.4f), u (6.8f), u (6.8f));

    // The bat lever, seen from the front and tilted towards its position (straight at the viewer
    // in the middle, where only its ball end shows, a little larger for being nearer).
    const auto tipY = c.y + tilt * u (20.0f);
    // The tip sits 20 units above the centre for tilt -1 and 20 below for +1; in the 60 x 60 image
    // with the lever up it lands at y = 10.
    const auto ball = u (tilt == 0.0f ? 5.2f : 4.3f);
    juce::Path lever;

    // With no tilt only the ball end is added, because the shaft would point straight at the
    // viewer.
    if (tilt != 0.0f)
    {
        // A shaft tapering from 6.2 units wide at the pivot to 4.4 at the tip, with a round base
        // circle at the pivot.
        lever.startNewSubPath (c.x - u (3.1f), c.y);
        lever.lineTo (c.x - u (2.2f), tipY);
        lever.lineTo (c.x + u (2.2f), tipY);
        lever.lineTo (c.x + u (3.1f), c.y);
        lever.closeSubPath();
        lever.addEllipse (c.x - u (3.1f), c.y - u (3.1f), u (6.2f), u (6.2f));
    }

    lever.addEllipse (c.x - ball, tipY - ball, ball * 2.0f, ball * 2.0f);

    // Its shadow falls down and to the right on the panel.
    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), juce::jmax (1, juce::roundToInt (u (3.0f))),
                      { juce::roundToInt (u (3.0f)), juce::roundToInt (u (3.0f)) }).drawForPath (g, lever);

    // Both gradient ends share y = 0, so colour varies only across the lever's width, and the
    // bright stop at 0.28 gives a rounded highlight left of centre.
    juce::ColourGradient chrome (juce::Colour (0xff5b6068), c.x - u (4.3f), 0.0f, juce::Colour (0xff3d4147), c.x + u (4.3f), 0.0f, false);
    chrome.addColour (0.28, juce::Colour (0xfff7f8fa));
    chrome.addColour (0.45, juce::Colour (0xffc9ced4));
    chrome.addColour (0.75, juce::Colour (0xff7a8088));
    g.setGradientFill (chrome);
    g.fillPath (lever);

    // Ball end: the brightest spot of the switch.
    MaterialPainter::drawChromeDisc (g, { c.x, tipY }, ball, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.strokePath (lever, juce::PathStrokeType (0.5f));
}

juce::Image SwitchPainter::drawToggle (bool leverUp)
{
    // The image starts fully transparent, so only the painted switch is opaque.
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    juce::Graphics g (image);
    paintToggle (g, { 30.0f, 30.0f }, 1.0f, leverUp ? -1.0f : 1.0f);
    return image;
}

juce::Image SwitchPainter::drawThreeWay (int position)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    // Position 0 tilts down (+1), 1 points straight out (0), and any other value tilts up (-1);
    // scale 40/60 fits the same geometry around the centre (20, 20).
    paintToggle (g, { 20.0f, 20.0f }, 40.0f / 60.0f, position == 0 ? 1.0f : (position == 1 ? 0.0f : -1.0f));
    return image;
}

juce::Image SwitchPainter::drawChannelSwitch (bool right)
{
    juce::Image image (juce::Image::ARGB, 27, 14, true);
    juce::Graphics g (image);
    // The half-pixel inset keeps the 26 x 13 housing and its outline inside the 27 x 14 image.
    const juce::Rectangle<float> housing (0.5f, 0.5f, 26.0f, 13.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3b3e), 0.0f, 0.0f, juce::Colour (0xff121214), 0.0f, 14.0f, false));
    g.fillRoundedRectangle (housing, 3.0f);
    g.setColour (juce::Colour (0xff060606));
    g.fillRoundedRectangle (2.0f, 2.0f, 23.0f, 10.0f, 2.0f);

    // The exposed half of the slot shows the other channel's letter, dimmed.
    const auto thumb = right ? juce::Rectangle<float> (13.0f, 2.0f, 12.0f, 10.0f) : juce::Rectangle<float> (2.0f, 2.0f, 12.0f, 10.0f);
    const auto free = right ? juce::Rectangle<float> (2.0f, 2.0f, 11.0f, 10.0f) : juce::Rectangle<float> (14.0f, 2.0f, 11.0f, 10.0f);
    // The dimmed letter is drawn before the thumb so the thumb's shadow falls on the slot around
    // it.
    LabelFont::drawCentred (g, right ? "L" : "R", 7.5f, free.getCentreX(), 9.8f, juce::Colour (0xff46464a));

    // The shadow path is built in a lambda called on the spot; it falls one pixel down.
    juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 2, { 0, 1 }).drawForPath (g, [&] { juce::Path p; p.addRoundedRectangle (thumb, 1.8f); return p; }());
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff1efe8), 0.0f, thumb.getY(), juce::Colour (0xffa9a69e), 0.0f, thumb.getBottom(), false));
    g.fillRoundedRectangle (thumb, 1.8f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawRoundedRectangle (thumb, 1.8f, 0.6f);
    LabelFont::drawCentred (g, right ? "R" : "L", 7.5f, thumb.getCentreX(), 9.8f, juce::Colour (0xff1a1a1a), 0.0f, 0.35f);

    // The faint light edge is drawn last so it rims the housing over everything else.
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.drawRoundedRectangle (housing, 3.0f, 0.6f);
    return image;
}

juce::Image SwitchPainter::drawLitLed()
{
    juce::Image image (juce::Image::ARGB, 22, 22, true);
    juce::Graphics g (image);
    const juce::Point<float> c (11.0f, 11.0f);

    // Glow spilling over the bezel.
    juce::ColourGradient glow (juce::Colour (0xffff3018).withAlpha (0.55f), c.x, c.y,
                               juce::Colour (0xffff3018).withAlpha (0.0f), c.x + 11.0f, c.y, true);
    glow.addColour (0.5, juce::Colour (0xffff2a10).withAlpha (0.22f));
    g.setGradientFill (glow);
    g.fillEllipse (0.0f, 0.0f, 22.0f, 22.0f);

    // The lens: a hot core fading to deep red at its edge.
    const auto r = ledLensRadius + 0.3f;
    juce::ColourGradient lens (juce::Colour (0xffffe2cc), c.x - 0.8f, c.y - 0.8f,
                               juce::Colour (0xffb00d06), c.x + r, c.y + r, true);
    lens.addColour (0.25, juce::Colour (0xffff7a52));
    lens.addColour (0.6, juce::Colour (0xffee2612));
    g.setGradientFill (lens);
    g.fillEllipse (c.x - r, c.y - r, r * 2.0f, r * 2.0f);

    // Specular highlight up and to the left, brighter than the one on the unlit socket.
    g.setColour (juce::Colours::white.withAlpha (0.75f));
    g.fillEllipse (c.x - 3.0f, c.y - 3.6f, 2.6f, 1.8f);
    return image;
}

void SwitchPainter::paintLedSocket (juce::Graphics& g, juce::Point<float> c)
{
    // Order matters: the offset shadow, then the chrome bezel, then a dark ring 0.9 wider than the
    // lens, then the unlit lens and its highlight.
    constexpr auto bezel = 8.5f;
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillEllipse (c.x - bezel + 0.4f, c.y - bezel + 1.0f, bezel * 2.0f, bezel * 2.0f);
    MaterialPainter::drawChromeDisc (g, c, bezel, 0.2f);
    g.setColour (juce::Colour (0xff1c1d20));
    g.fillEllipse (c.x - ledLensRadius - 0.9f, c.y - ledLensRadius - 0.9f, (ledLensRadius + 0.9f) * 2.0f, (ledLensRadius + 0.9f) * 2.0f);

    juce::ColourGradient lens (juce::Colour (0xff6e100b), c.x - 1.5f, c.y - 1.5f,
                               juce::Colour (0xff2a0403), c.x + ledLensRadius, c.y + ledLensRadius, true);
    g.setGradientFill (lens);
    g.fillEllipse (c.x - ledLensRadius, c.y - ledLensRadius, ledLensRadius * 2.0f, ledLensRadius * 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.30f));
    g.fillEllipse (c.x - 3.0f, c.y - 3.6f, 2.4f, 1.6f);
}
