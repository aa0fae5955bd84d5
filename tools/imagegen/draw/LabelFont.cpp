/*
 * Keeps one shared typeface loaded from a font file and builds fonts, glyph outlines and centred
 * label drawing on top of it. load has to succeed before the other calls use the embedded face;
 * until then getFont falls back to a default-constructed juce::Font. getTextPath lays out the
 * glyphs, getCentredPath moves that outline into place, and drawCentred fills it and can also
 * stroke it.
 */
#include "LabelFont.h"

namespace
{
    // Function-local static that every method here reads; it stays null until load gets a non-null
    // typeface.
    juce::Typeface::Ptr& labelTypeface()
    {
        static juce::Typeface::Ptr typeface;
        return typeface;
    }
}

bool LabelFont::load (const juce::File& fontFile)
{
    juce::MemoryBlock data;

    // A missing, unreadable or empty file returns false before the assignment, so any typeface
    // loaded earlier stays in use.
    if (! fontFile.existsAsFile() || ! fontFile.loadFileAsData (data) || data.getSize() == 0)
        return false;

    // Replaces any earlier typeface; a null result here resets the label font to the default.
    labelTypeface() = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    return labelTypeface() != nullptr;
}

bool LabelFont::isEmbeddedTypefaceLoaded()
{
    return labelTypeface() != nullptr;
}

juce::Font LabelFont::getFont (float height, float tracking)
{
    juce::Font font = labelTypeface() != nullptr ? juce::Font (labelTypeface()) : juce::Font();
    font.setHeight (height);
    font.setExtraKerningFactor (tracking);
    return font;
}

juce::Path LabelFont::getTextPath (const juce::String& text, float height, float tracking)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (getFont (height, tracking), text, 0.0f, 0.0f);

    juce::Path path;
    glyphs.createPath (path);
    return path;
}

juce::Path LabelFont::getCentredPath (const juce::String& text, float height,
                                      float centreX, float baselineY, float tracking)
{
    auto path = getTextPath (text, height, tracking);
    const auto bounds = path.getBounds();
    // Only the horizontal bounds are used: the path's baseline sits at y 0, so shifting by
    // baselineY puts it there. Bounds centred at x 20 with centreX 100 shift the path right by 80.
    path.applyTransform (juce::AffineTransform::translation (centreX - bounds.getCentreX(), baselineY));
    return path;
}

void LabelFont::drawCentred (juce::Graphics& g, const juce::String& text, float height,
                             float centreX, float baselineY, juce::Colour colour,
                             float tracking, float weight)
{
    const auto path = getCentredPath (text, height, centreX, baselineY, tracking);
    g.setColour (colour);
    g.fillPath (path);

    // The stroke is centred on the outline, so each glyph edge grows outward by half of weight.
    if (weight > 0.0f)
        g.strokePath (path, juce::PathStrokeType (weight, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
