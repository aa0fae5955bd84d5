/*
 * Overrides only the text button font: the embedded typeface at height 12, whatever the button
 * height.
 */
#include "SmallPresetButtonLookAndFeed.h"

juce::Font SmallPresetButtonLookAndFeed::getTextButtonFont (juce::TextButton&, int)
{
    return getEmbeddedTypeface().withHeight (12.0f);
}
