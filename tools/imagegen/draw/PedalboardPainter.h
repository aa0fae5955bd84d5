#pragma once

#include <juce_graphics/juce_graphics.h>

// The pedalboard picture: four pedals whose knobs, LEDs and footswitches lie under the editor's controls.
class PedalboardPainter
{
public:
    static juce::Image draw();
};
