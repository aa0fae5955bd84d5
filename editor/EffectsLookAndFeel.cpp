/*
 * Draws the pedalboard's controls. Toggle buttons paint nothing, and rotary knobs show a frame
 * image picked by slider position, with a drawn knob when that image is missing.
 */
#include "EffectsLookAndFeel.h"

#include "EditorImages.h"

void EffectsLookAndFeel::drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool)
{
}

void EffectsLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float, float, juce::Slider&)
{
    const auto name = getFrameImageName ("PEDALKNOB00", sliderPos);
    const auto image = EditorImages::fromResourceName (name.c_str());

    if (image.isValid())
        g.drawImageAt (image, 0, 0);
    else
        EditorImages::drawMissingKnob (g, juce::Rectangle<int> (x, y, width, height).toFloat(), sliderPos);
}
