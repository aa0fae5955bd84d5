/*
 * Paints the input-channel toggle as one of two channel images chosen by its toggle state. If that
 * image does not load, it draws a 27 by 14 rounded slot with a light knob at the right end when on
 * and the left end when off.
 */
#include "LeftRightSwitchLookAndFeel.h"

#include "EditorImages.h"

void LeftRightSwitchLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto isOn = button.getToggleState();
    const auto image = EditorImages::fromSourceFile (isOn ? "CHANNEL-RIGHT.png" : "CHANNEL-LEFT.png");

    if (image.isValid())
    {
        g.drawImageAt (image, 0, 0);
        return;
    }

    // Stand-in: a small slot with the knob at the chosen side.
    auto area = juce::Rectangle<float> (0.0f, 0.0f, 27.0f, 14.0f);
    g.setColour (juce::Colour (0xff2a2a2a));
    g.fillRoundedRectangle (area, 7.0f);
    g.setColour (juce::Colour (0xffb8b8b8));
    // The 14-pixel end of the 27-pixel slot, reduced by 2 on each side, gives a 10-pixel knob.
    g.fillEllipse ((isOn ? area.removeFromRight (14.0f) : area.removeFromLeft (14.0f)).reduced (2.0f));
}
