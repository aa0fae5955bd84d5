/*
 * Renders the pedalboard background at the size PanelLayout gives: a brushed, shaded aluminium
 * frame, a carpeted deck with an inner shadow, the four pedals and four corner screws. Each
 * pedal's footswitch, LED, knobs and labels come from PanelLayout::pedals, and each pedal takes
 * its colours from finishes at the same index, with seed 80 plus that index, so the two lists must
 * stay in the same order and length. Later layers paint over earlier ones, so the order of the
 * calls sets what stays visible.
 */
#include "PedalboardPainter.h"
#include "KnobPainter.h"
#include "LabelFont.h"
#include "MaterialPainter.h"
#include "PanelLayout.h"
#include "SwitchPainter.h"

namespace
{
    // The powder-coat colour of a pedal's body and the colour of its printed text and lines.
    struct PedalFinish
    {
        juce::Colour body;
        juce::Colour print;
    };

    // Noise gate, overdrive, delay, reverb.
    const PedalFinish finishes[] = {
        { juce::Colour (0xff4a555d), juce::Colour (0xfff0f0ea) },
        { juce::Colour (0xffe3a82a), juce::Colour (0xff1c1a16) },
        { juce::Colour (0xff1f8a85), juce::Colour (0xfff3f3ee) },
        { juce::Colour (0xff2f4798), juce::Colour (0xfff3f3ee) },
    };

    juce::Rectangle<float> pedalBody (const PanelLayout::Pedal& pedal)
    {
        // The body spans the footswitch area with a small margin, from below the cable jacks to the board's lip.
        const auto fs = pedal.footswitch.toFloat();
        // Body x runs 2 pixels either side of the footswitch; y is fixed at 16 with height 248,
        // ending at 264 on the 275-pixel board. The noise gate's footswitch at x 32, width 120
        // gives a body from 30 to 154.
        return { fs.getX() - 2.0f, 16.0f, fs.getWidth() + 4.0f, 248.0f };
    }

    void paintFootswitch (juce::Graphics& g, juce::Point<float> centre)
    {
        // A 17-pixel nut, then a dark disc sitting 0.8 pixels low as the cap's shadow, then an
        // 11.5-pixel domed chrome cap with a faint inner ring.
        MaterialPainter::drawHexNut (g, centre, 17.0f);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillEllipse (centre.x - 12.2f, centre.y - 11.4f, 24.4f, 24.4f);
        MaterialPainter::drawChromeDisc (g, centre, 11.5f, 0.9f);
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        g.drawEllipse (centre.x - 8.5f, centre.y - 8.5f, 17.0f, 17.0f, 0.7f);
    }

    void paintPedal (juce::Graphics& g, const PanelLayout::Pedal& pedal, const PedalFinish& finish, juce::uint32 seed)
    {
        const auto body = pedalBody (pedal);
        juce::Path outline;
        outline.addRoundedRectangle (body, 11.0f);

        // The shadow is drawn first, so the body covers its inner part.
        juce::DropShadow (juce::Colours::black.withAlpha (0.85f), 9, { 2, 5 }).drawForPath (g, outline);

        // The coat is 2 pixels larger than the body, because the float size is truncated to int
        // and drawClipped places the image at the truncated top-left corner; the extra margin
        // keeps the clipped edge covered.
        const auto coat = MaterialPainter::makePowderCoat ((int) body.getWidth() + 2, (int) body.getHeight() + 2, finish.body, 1.0f, seed);
        MaterialPainter::drawClipped (g, coat, outline, body.getTopLeft().toInt());

        // Rounded die-cast edges: light above, shade below.
        juce::ColourGradient relief (juce::Colours::white.withAlpha (0.20f), 0.0f, body.getY(),
                                     juce::Colours::black.withAlpha (0.28f), 0.0f, body.getBottom(), false);
        // The stops fade the tint to clear at 12% and from 85% of the height, so only the top and
        // bottom bands of the body are tinted.
        relief.addColour (0.12, juce::Colours::white.withAlpha (0.0f));
        relief.addColour (0.85, juce::Colours::black.withAlpha (0.0f));
        g.setGradientFill (relief);
        g.fillPath (outline);
        // A light outline shifted 0.6 pixels down sits under the dark outline drawn over it.
        g.setColour (juce::Colours::white.withAlpha (0.30f));
        g.strokePath (outline, juce::PathStrokeType (1.2f), juce::AffineTransform::translation (0.0f, 0.6f));
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.strokePath (outline, juce::PathStrokeType (1.0f));

        const auto cx = body.getCentreX();
        const auto print = finish.print;

        // Printed artwork.
        LabelFont::drawCentred (g, "TORVO", 8.5f, cx, 36.0f, print.withAlpha (0.9f), 0.45f, 0.25f);
        g.setColour (print.withAlpha (0.55f));
        g.drawRoundedRectangle (body.getX() + 7.0f, 44.0f, body.getWidth() - 14.0f, 73.0f, 5.0f, 0.9f);

        for (int i = 0; i < pedal.knobCount; ++i)
        {
            const auto knob = pedal.knobs[(size_t) i].toFloat();
            // Label baselines at 110.5 fall inside the printed box that runs from y 44 to 117.
            LabelFont::drawCentred (g, pedal.knobLabels[(size_t) i], 7.2f, knob.getCentreX(), 110.5f, print, 0.08f, 0.2f);
            // Every pedal knob is painted with the pointer of frame 29.
            KnobPainter::paintPedalKnob (g, knob.getCentre(), 14.0f, KnobPainter::getPointerAngle (29));
        }

        SwitchPainter::paintLedSocket (g, pedal.led.toFloat().getCentre());
        LabelFont::drawCentred (g, pedal.name, 12.5f, cx, 174.0f, print, 0.12f, 0.45f);
        paintFootswitch (g, pedal.footswitch.toFloat().getCentre());
    }
}

juce::Image PedalboardPainter::draw()
{
    using namespace PanelLayout;
    // The image is cleared, and the brushed metal then covers it entirely.
    juce::Image image (juce::Image::RGB, pedalboardWidth, pedalboardHeight, true);
    juce::Graphics g (image);

    // Aluminium frame round a carpeted deck.
    const juce::Rectangle<float> whole (0.0f, 0.0f, (float) pedalboardWidth, (float) pedalboardHeight);
    const auto metal = MaterialPainter::makeBrushedMetal (pedalboardWidth, pedalboardHeight, juce::Colour (0xff55585e), 1.4f, 71u);
    g.setOpacity (1.0f);
    g.drawImageAt (metal, 0, 0);
    // A vertical wash over the metal, light at the top and dark at the bottom.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.18f), 0.0f, 0.0f,
                                             juce::Colours::black.withAlpha (0.35f), 0.0f, whole.getBottom(), false));
    g.fillRect (whole);

    const auto deck = whole.reduced (7.0f);
    juce::Path deckPath;
    deckPath.addRoundedRectangle (deck, 5.0f);
    // The full-size carpet image is drawn at the origin but shows only inside the deck, which is
    // inset 7 pixels with rounded corners; the inner shadow then recesses it.
    MaterialPainter::drawClipped (g, MaterialPainter::makeCarpet (pedalboardWidth, pedalboardHeight, juce::Colour (0xff2a2b2e), 72u), deckPath);
    MaterialPainter::drawInnerShadow (g, deckPath, 6.0f, 0.5f);
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    // A light edge shifted one pixel down, drawn after the shadow.
    g.strokePath (deckPath, juce::PathStrokeType (1.0f), juce::AffineTransform::translation (0.5f, 1.0f));

    const auto all = pedals();

    for (size_t i = 0; i < all.size(); ++i)
        paintPedal (g, all[i], finishes[i], 80u + (juce::uint32) i);

    // Screws holding the frame.
    for (auto p : { juce::Point<float> (4.0f, 4.0f), { whole.getRight() - 4.0f, 4.0f },
                    { 4.0f, whole.getBottom() - 4.0f }, { whole.getRight() - 4.0f, whole.getBottom() - 4.0f } })
        MaterialPainter::drawScrew (g, p, 2.6f, 0.4f);

    return image;
}
