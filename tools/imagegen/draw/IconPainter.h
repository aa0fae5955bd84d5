#pragma once

#include <juce_graphics/juce_graphics.h>

// The application icon: a lit amp knob on a covered, rounded square.
class IconPainter
{
public:
    static juce::Image draw (int size);
};
