#pragma once

#include <juce_graphics/juce_graphics.h>

// The typeface of every printed label: Work Sans when its file could be read, else JUCE's default.
class LabelFont
{
public:
    // Loads the typeface from a TrueType file; false (and the default typeface) when it cannot.
    static bool load (const juce::File& fontFile);
    static bool isEmbeddedTypefaceLoaded();

    static juce::Font getFont (float height, float tracking = 0.0f);

    // The outline of one line of text whose left end of the baseline is at the origin.
    static juce::Path getTextPath (const juce::String& text, float height, float tracking = 0.0f);

    // Draws text centred horizontally on centreX with its baseline at baselineY;
    // weight > 0 thickens the strokes by that many pixels.
    static void drawCentred (juce::Graphics& g, const juce::String& text, float height,
                             float centreX, float baselineY, juce::Colour colour,
                             float tracking = 0.0f, float weight = 0.0f);

    // The text outline placed as drawCentred places it.
    static juce::Path getCentredPath (const juce::String& text, float height,
                                      float centreX, float baselineY, float tracking = 0.0f);
};
