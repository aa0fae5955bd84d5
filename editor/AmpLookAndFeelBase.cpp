/*
 * Creates the embedded font once for all look-and-feels, and turns a slider position into the
 * resource name of a knob frame image.
 */
#include "AmpLookAndFeelBase.h"

#include "EmbeddedResources.h"

#include <cstdio>

namespace
{
    juce::Font makeEmbeddedFont()
    {
        juce::String name ("WorkSans-Regular.ttf");
        int size = 0;

        // Both the resource lookup and the typeface creation must succeed; a failure in either
        // reaches the fallback below.
        if (const auto* data = getEmbeddedResource (name, size); data != nullptr && size > 0)
            if (auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size))
                return juce::Font (typeface);

        // Without the embedded file the default sans-serif face stands in.
        return juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain);
    }
}

const juce::Font& AmpLookAndFeelBase::getEmbeddedTypeface()
{
    // A function-local static, so it is initialised once even if several threads make the first
    // call together.
    static const juce::Font font = makeEmbeddedFont();
    return font;
}

std::string AmpLookAndFeelBase::getFrameImageName (const char* prefix, float sliderPos) const
{
    // Truncated and then clamped. 1.0 gives 59 and 0.999 gives 58 (from 58.94), and positions
    // outside 0 to 1 land on 0 or 59.
    auto frame = (int) ((double) sliderPos * 59.0);
    frame = juce::jlimit (0, 59, frame);

    // Any clamped value prints as exactly two digits, which fits with the terminator.
    char digits[4] {};
    std::snprintf (digits, sizeof (digits), "%02d", frame);

    // A null prefix is treated as empty.
    return std::string (prefix != nullptr ? prefix : "") + digits + "_png";
}
