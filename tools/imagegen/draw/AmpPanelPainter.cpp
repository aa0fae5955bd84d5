/*
 * Renders one amp panel background from an AmpModelStyle. AmpPanelPainter::draw fills an RGB image
 * with tolex and an overhead light, then paints the grille, one or two logos, the control plate,
 * the version recess and last the top strip, each layer over the ones before it. Every
 * MaterialPainter texture gets its own seed from style.seed: the tolex takes it unchanged, and the
 * strip, grille and plate add 1, 2 and 3. Control positions, labels and legends come from
 * PanelLayout::ampBar for the style's edition, so the printing sits where the editor places its
 * controls.
 */
#include "AmpPanelPainter.h"
#include "LabelFont.h"
#include "MaterialPainter.h"
#include "PanelLayout.h"
#include "SwitchPainter.h"

#include <cmath>

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    // Fixed panel rectangles in pixels: the grille spans y 124 to 410 and the plate spans y 422 to
    // 574, leaving a 12 px band of tolex between them.
    const juce::Rectangle<float> grilleArea (26.0f, 124.0f, 1148.0f, 286.0f);
    const juce::Rectangle<float> plateArea (26.0f, 422.0f, 1148.0f, 152.0f);

    // The angle runs clockwise from straight up because y grows downwards; for example, angle pi/2
    // gives the point radius pixels right of the centre at the same height.
    juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
    {
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    // Painted last by draw, so the strip covers the top of the tolex and its shadow falls on
    // whatever lies below it.
    void paintTopStrip (juce::Graphics& g, const AmpModelStyle& style)
    {
        const auto stripHeight = PanelLayout::topStripHeight;
        g.setOpacity (1.0f);
        g.drawImageAt (MaterialPainter::makeBrushedMetal (AmpPanelPainter::width, stripHeight, juce::Colour (0xff18181b), 1.2f, style.seed + 1u), 0, 0);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.05f), 0.0f, 0.0f,
                                                 juce::Colours::black.withAlpha (0.30f), 0.0f, (float) stripHeight, false));
        g.fillRect (0, 0, AmpPanelPainter::width, stripHeight);

        // Edge to the cabinet: an accent hairline over a bevel, then the strip's shadow.
        g.setColour (style.accent.withAlpha (0.85f));
        // The edge is built top to bottom: an accent hairline 3 px above the strip's bottom, a 2
        // px near-black bevel at the bottom, then a 14 px shadow that spills below the strip.
        g.fillRect (0.0f, (float) stripHeight - 3.0f, (float) AmpPanelPainter::width, 1.2f);
        g.setColour (juce::Colour (0xff050506));
        g.fillRect (0, stripHeight - 2, AmpPanelPainter::width, 2);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), 0.0f, (float) stripHeight,
                                                 juce::Colours::black.withAlpha (0.0f), 0.0f, (float) stripHeight + 14.0f, false));
        g.fillRect (0, stripHeight, AmpPanelPainter::width, 14);

        // Maker and product wordmark, right of the top bar's controls.
        const auto mark = LabelFont::getCentredPath ("TORVO", 30.0f, 1072.0f, 60.0f, 0.32f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff4f4f6), 0.0f, 38.0f, juce::Colour (0xff8d9097), 0.0f, 62.0f, false));
        g.fillPath (mark);
        g.strokePath (mark, juce::PathStrokeType (0.9f));
        // The product name underneath comes from the edition's amp bar rather than from the style.
        LabelFont::drawCentred (g, PanelLayout::ampBar (style.edition).productName, 10.5f, 1072.0f, 80.0f, style.accent, 0.55f, 0.3f);
    }

    void paintSpeaker (juce::Graphics& g, juce::Point<float> c, float radius)
    {
        // Returns the square that bounds a circle of radius r around c; every layer of the speaker
        // is an ellipse in such a square.
        auto disc = [&] (float r) { return juce::Rectangle<float> (c.x - r, c.y - r, r * 2.0f, r * 2.0f); };

        g.setColour (juce::Colour (0xff1a1a1d));
        g.fillEllipse (disc (radius));
        juce::ColourGradient cone (juce::Colour (0xff0a0a0b), c.x, c.y, juce::Colour (0xff2c2c30), c.x + radius * 0.86f, c.y, true);
        cone.addColour (0.35, juce::Colour (0xff1e1e21));
        g.setGradientFill (cone);
        g.fillEllipse (disc (radius * 0.86f));

        // Cone ridges start at 0.3 of the radius and step by 0.09 of it, staying inside the 0.86
        // cone edge.
        for (float r = radius * 0.3f; r < radius * 0.84f; r += radius * 0.09f)
        {
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.drawEllipse (disc (r), 1.2f);
        }

        juce::ColourGradient cap (juce::Colour (0xff3a3a40), c.x - radius * 0.1f, c.y - radius * 0.12f,
                                  juce::Colour (0xff0c0c0e), c.x + radius * 0.2f, c.y + radius * 0.2f, true);
        g.setGradientFill (cap);
        g.fillEllipse (disc (radius * 0.24f));
    }

    void paintGrille (juce::Graphics& g, const AmpModelStyle& style)
    {
        juce::Path baffle;
        baffle.addRoundedRectangle (grilleArea, 14.0f);

        // The texture is two pixels larger than the area in each direction, so that it reaches the
        // area's edges after the float sizes are truncated.
        const auto w = (int) grilleArea.getWidth() + 2, h = (int) grilleArea.getHeight() + 2;

        // Only mesh grilles show speakers. They are clipped to the baffle and drawn before the
        // texture; the scoped state restores the clip before the mesh goes on top.
        if (style.meshGrille)
        {
            // Two speakers show faintly through the perforations.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (baffle);
            g.setColour (juce::Colour (0xff060607));
            g.fillRect (grilleArea);

            // There are two speakers of radius 132, 200 px left and right of the grille centre and
            // 6 px below it.
            for (auto cx : { grilleArea.getCentreX() - 200.0f, grilleArea.getCentreX() + 200.0f })
                paintSpeaker (g, { cx, grilleArea.getCentreY() + 6.0f }, 132.0f);
        }

        const auto texture = style.meshGrille ? MaterialPainter::makeMetalMesh (w, h, style.grilleWarp, style.seed + 2u)
                                              : MaterialPainter::makeGrilleCloth (w, h, style.grilleWarp, style.grilleWeft, style.seed + 2u);
        MaterialPainter::drawClipped (g, texture, baffle, grilleArea.getTopLeft().toInt());

        // The cloth sits behind the frame: darker towards its edges, shaded under the top rail.
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (baffle);
            // The radial falloff runs from transparent at the grille centre, through 0.05 black at
            // 0.6 of the way, to 0.45 black at the top-left corner.
            juce::ColourGradient falloff (juce::Colours::black.withAlpha (0.0f), grilleArea.getCentreX(), grilleArea.getCentreY(),
                                          juce::Colours::black.withAlpha (0.45f), grilleArea.getX(), grilleArea.getY(), true);
            falloff.addColour (0.6, juce::Colours::black.withAlpha (0.05f));
            g.setGradientFill (falloff);
            g.fillRect (grilleArea);
        }

        // The shadow and the piping both follow the baffle's rounded edge, with the piping painted
        // over the shadow.
        MaterialPainter::drawInnerShadow (g, baffle, 9.0f, 0.55f);
        MaterialPainter::drawPiping (g, baffle, style.piping, 3.4f);
    }

    // A model's name and character on the upper grille, beside the pedalboard so that they stay
    // in sight while it is open.
    void paintLogo (juce::Graphics& g, const AmpModelStyle& style, const juce::String& modelName,
                    const juce::String& character, float centreX)
    {
        // A name wider than 250 px is rendered again at a proportionally smaller height. For
        // example, 320 px at height 76 gives 76 * 250 / 320, which is about 59.4.
        constexpr float baseline = 222.0f, maxWidth = 250.0f;
        auto height = 76.0f;
        auto path = LabelFont::getCentredPath (modelName, height, centreX, baseline, 0.02f);

        if (path.getBounds().getWidth() > maxWidth)
        {
            height *= maxWidth / path.getBounds().getWidth();
            path = LabelFont::getCentredPath (modelName, height, centreX, baseline, 0.02f);
        }

        const auto bounds = path.getBounds();
        // The layers are a drop shadow, a 4.2 px edge stroke, a gradient fill, a 2 px stroke in
        // the same gradient, and a thin white stroke shifted up and left as a highlight.
        juce::DropShadow (juce::Colours::black.withAlpha (0.8f), 6, { 2, 4 }).drawForPath (g, path);
        g.setColour (style.logoEdge);
        g.strokePath (path, juce::PathStrokeType (4.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        juce::ColourGradient metal (style.logoLight, 0.0f, bounds.getY(), style.logoDark, 0.0f, bounds.getBottom(), false);
        metal.addColour (0.45, style.logoLight.interpolatedWith (style.logoDark, 0.35f));
        metal.addColour (0.55, style.logoDark.interpolatedWith (juce::Colours::black, 0.2f));
        metal.addColour (0.75, style.logoDark.interpolatedWith (style.logoLight, 0.45f));
        g.setGradientFill (metal);
        g.fillPath (path);
        g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.strokePath (path, juce::PathStrokeType (0.6f), juce::AffineTransform::translation (-0.4f, -0.6f));

        // The model's character, between two rules.
        const auto subBaseline = bounds.getBottom() + 24.0f;
        const auto sub = LabelFont::getCentredPath (character, 12.5f, centreX, subBaseline, 0.6f);
        const auto subWidth = sub.getBounds().getWidth();
        juce::DropShadow (juce::Colours::black.withAlpha (0.9f), 3, { 1, 1 }).drawForPath (g, sub);
        g.setColour (style.logoLight);
        g.fillPath (sub);
        g.strokePath (sub, juce::PathStrokeType (0.6f));

        const auto ruleY = subBaseline - 4.5f;
        for (auto side : { -1.0f, 1.0f })
        {
            // Each rule runs from 10 px beyond the character text out to half the logo's width. A
            // black copy 1 px down and right is drawn under it as its shadow.
            const auto inner = centreX + side * (subWidth * 0.5f + 10.0f);
            const auto outer = centreX + side * (bounds.getWidth() * 0.5f);
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.drawLine (inner + 1.0f, ruleY + 1.0f, outer + 1.0f, ruleY + 1.0f, 1.4f);
            g.setColour (style.logoLight.withAlpha (0.9f));
            g.drawLine (inner, ruleY, outer, ruleY, 1.4f);
        }
    }

    void paintKnobScale (juce::Graphics& g, juce::Point<float> centre, juce::Colour ink)
    {
        // Sized for the first edition's 60 x 60 knobs.
        for (int i = 0; i <= 10; ++i)
        {
            // There are eleven ticks 27 degrees apart, sweeping from -135 to +135 degrees. Ticks
            // 0, 5 and 10 (-135, 0 and +135 degrees) are the longer, thicker major ticks.
            const auto angle = juce::degreesToRadians (-135.0f + 27.0f * (float) i);
            const bool major = (i % 5) == 0;
            g.setColour (ink.withAlpha (major ? 1.0f : 0.9f));
            g.drawLine ({ polar (centre, major ? 25.0f : 25.5f, angle), polar (centre, major ? 31.0f : 29.5f, angle) }, major ? 1.9f : 1.4f);
        }
    }

    void paintPilotLamp (juce::Graphics& g, juce::Point<float> c, juce::Colour colour)
    {
        juce::Path ring;
        ring.addEllipse (c.x - 15.0f, c.y - 15.0f, 30.0f, 30.0f);
        juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 5, { 1, 3 }).drawForPath (g, ring);

        // The knurled bezel has 48 teeth, each brightest where it faces up and left, since cos(a +
        // pi/4) peaks at a = -pi/4. Every odd tooth is dimmed to 0.8, and the 0.01 rad widening
        // makes neighbouring teeth overlap.
        for (int i = 0; i < 48; ++i)
        {
            const auto a = 2.0f * pi * (float) i / 48.0f;
            const auto facing = 0.5f + 0.5f * std::cos (a + pi / 4.0f);
            juce::Path tooth;
            tooth.addPieSegment (c.x - 15.0f, c.y - 15.0f, 30.0f, 30.0f, a, a + 2.0f * pi / 48.0f + 0.01f, 0.78f);
            g.setColour (juce::Colour::greyLevel (0.35f + 0.55f * facing * ((i & 1) ? 0.8f : 1.0f)));
            g.fillPath (tooth);
        }

        MaterialPainter::drawChromeDisc (g, c, 11.5f, 0.0f);

        // Faceted jewel: each facet catches a little more or less of the lamp behind it.
        constexpr int facets = 8;
        for (int i = 0; i < facets; ++i)
        {
            const auto a0 = 2.0f * pi * (float) i / (float) facets;
            juce::Path facet;
            facet.startNewSubPath (c);
            facet.lineTo (polar (c, 9.0f, a0));
            facet.lineTo (polar (c, 9.0f, a0 + 2.0f * pi / (float) facets));
            facet.closeSubPath();
            // Facets use the same up-left light, taken at each facet's middle angle. For each
            // facet, lit lies between 0.1 and 1, so the shade factor lies between 0.51 and 1.05.
            const auto lit = 0.55f + 0.45f * std::cos (a0 + pi / (float) facets + pi / 4.0f);
            g.setColour (MaterialPainter::shade (colour, 0.45f + 0.6f * lit));
            g.fillPath (facet);
        }

        // A brightened centre dot and a small white glint up and left of it finish the jewel.
        g.setColour (colour.brighter (0.8f).withAlpha (0.9f));
        g.fillEllipse (c.x - 3.0f, c.y - 3.0f, 6.0f, 6.0f);
        g.setColour (juce::Colours::white.withAlpha (0.8f));
        g.fillEllipse (c.x - 5.0f, c.y - 6.0f, 3.0f, 2.0f);
    }

    void paintPlate (juce::Graphics& g, const AmpModelStyle& style)
    {
        // The chassis shows as a dark gap round the plate.
        g.setColour (juce::Colour (0xff070707));
        // The dark gap is the plate shape grown by 2.5 px with a larger corner radius, and the
        // plate is painted over it.
        g.fillRoundedRectangle (plateArea.expanded (2.5f), 9.0f);

        juce::Path plate;
        plate.addRoundedRectangle (plateArea, 7.0f);
        const auto metal = MaterialPainter::makeBrushedMetal ((int) plateArea.getWidth() + 2, (int) plateArea.getHeight() + 2,
                                                              style.plate, style.plateBrush, style.seed + 3u);
        MaterialPainter::drawClipped (g, metal, plate, plateArea.getTopLeft().toInt());

        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (plate);
            juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.16f), 0.0f, plateArea.getY(),
                                        juce::Colours::black.withAlpha (0.20f), 0.0f, plateArea.getBottom(), false);
            sheen.addColour (0.35, juce::Colours::white.withAlpha (0.03f));
            g.setGradientFill (sheen);
            g.fillRect (plateArea);
        }

        // A white line just inside the top edge catches the light, and a dark outline then traces
        // the whole plate.
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.drawLine (plateArea.getX() + 7.0f, plateArea.getY() + 0.8f, plateArea.getRight() - 7.0f, plateArea.getY() + 0.8f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.strokePath (plate, juce::PathStrokeType (1.0f));

        const auto ink = style.print;

        // Printed border.
        g.setColour (ink.withAlpha (0.45f));
        g.drawRoundedRectangle (plateArea.reduced (24.0f, 10.0f), 4.0f, 1.0f);

        const auto bar = PanelLayout::ampBar (style.edition);

        // Every control gets its label at the bar's common baseline. Only knobs on bars with
        // knobScales set also get a printed scale.
        for (const auto& control : bar.controls)
        {
            const auto centre = control.bounds.toFloat().getCentre();

            if (control.isKnob && bar.knobScales)
                paintKnobScale (g, centre, ink);

            LabelFont::drawCentred (g, control.label, bar.labelHeight, centre.x, bar.labelBaseline, ink, 0.14f, 0.35f);
        }

        // Toggle legends over the up position: up, the FX switch takes the pedals, delay and reverb
        // out of the path, and the CAB switch bypasses the cabinet.
        const auto legendBaseline = [&] (int index) { return (float) bar.controls[(size_t) index].bounds.getY() - 1.0f; };
        LabelFont::drawCentred (g, "BYPASS", 7.5f, bar.controls[(size_t) bar.fxIndex].bounds.toFloat().getCentreX(),
                                legendBaseline (bar.fxIndex), ink, 0.2f, 0.2f);
        LabelFont::drawCentred (g, bar.cabLegend, 7.5f, bar.controls[(size_t) bar.cabIndex].bounds.toFloat().getCentreX(),
                                legendBaseline (bar.cabIndex), ink, 0.2f, 0.2f);

        // Input clip lamp.
        const auto led = bar.clipLed.toFloat().getCentre();
        // The CLIP label is printed 21 px right of the lamp socket's centre.
        SwitchPainter::paintLedSocket (g, led);
        LabelFont::drawCentred (g, "CLIP", 7.0f, led.x + 21.0f, led.y + 2.5f, ink, 0.15f, 0.2f);

        // Product plate on the left, pilot lamp on the right.
        LabelFont::drawCentred (g, bar.plateName, 17.0f, 112.0f, 498.0f, ink, 0.18f, 0.5f);
        g.setColour (style.accent);
        g.fillRect (72.0f, 506.0f, 80.0f, 1.6f);
        LabelFont::drawCentred (g, style.modelName.toUpperCase(), 8.0f, 112.0f, 521.0f, ink, 0.5f, 0.2f);

        if (style.secondModelName.isNotEmpty())
            LabelFont::drawCentred (g, style.secondModelName.toUpperCase(), 8.0f, 112.0f, 535.0f, ink, 0.5f, 0.2f);
        paintPilotLamp (g, { 1090.0f, 494.0f }, style.accent);

        // There is one screw 11 px in from each plate corner. The last argument grows with the
        // screw's x, so each screw gets a different value, from 0.72 at x 37 upwards.
        for (auto p : { juce::Point<float> (plateArea.getX() + 11.0f, plateArea.getY() + 11.0f),
                        { plateArea.getRight() - 11.0f, plateArea.getY() + 11.0f },
                        { plateArea.getX() + 11.0f, plateArea.getBottom() - 11.0f },
                        { plateArea.getRight() - 11.0f, plateArea.getBottom() - 11.0f } })
            MaterialPainter::drawScrew (g, p, 4.2f, 0.35f + p.x * 0.01f);
    }
}

namespace
{
    // A dark recess under the editor's grey version label, so that it reads on any covering.
    void paintVersionBadge (juce::Graphics& g)
    {
        // The label rectangle is widened by 4 px on each side and extended down to y 600. A faint
        // light copy 1 px higher shows as a rim above the dark fill.
        const auto area = PanelLayout::versionLabel().toFloat().expanded (4.0f, 0.0f).withBottom (600.0f);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.fillRoundedRectangle (area.translated (0.0f, -1.0f), 3.0f);
        g.setColour (juce::Colour (0xff0b0b0c));
        g.fillRoundedRectangle (area, 3.0f);
    }
}

juce::Image AmpPanelPainter::draw (const AmpModelStyle& style)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);

    g.setOpacity (1.0f);
    g.drawImageAt (MaterialPainter::makeTolex (width, height, style.tolex, style.tolexPebble, style.seed), 0, 0);

    // Soft light falling from above onto the cabinet.
    juce::ColourGradient light (juce::Colours::white.withAlpha (0.06f), 600.0f, 120.0f,
                                juce::Colours::black.withAlpha (0.35f), 0.0f, 600.0f, true);
    g.setGradientFill (light);
    g.fillRect (0, 0, width, height);

    paintGrille (g, style);
    // The first logo is centred at x 168. A panel shared by two models prints the second at x
    // 1032.
    paintLogo (g, style, style.modelName, style.character, 168.0f);

    if (style.secondModelName.isNotEmpty())
        paintLogo (g, style, style.secondModelName, style.secondCharacter, 1032.0f);

    paintPlate (g, style);
    paintVersionBadge (g);
    // The top strip is painted after everything else, so its shadow lies over the layers below it.
    paintTopStrip (g, style);
    return image;
}
