#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Images of the embedded resources, decoded once and then served from JUCE's image cache,
// and the plain shapes drawn in their place while an image is missing.
namespace EditorImages
{
    // The image of the resource with this resource name ("PEDALKNOB0029_png"); invalid when missing.
    juce::Image fromResourceName (const char* resourceName);

    // The image of the resource with this source file name ("pedal-led-on.png"); invalid when missing.
    juce::Image fromSourceFile (const juce::String& sourceFileName);

    // Stand-ins for missing images, drawn into the given area.
    void drawMissingKnob (juce::Graphics& g, juce::Rectangle<float> area, float sliderPos);
    void drawMissingSwitch (juce::Graphics& g, juce::Rectangle<float> area, bool isOn);
    void drawMissingLed (juce::Graphics& g, juce::Rectangle<float> area);
}
