#pragma once

#include <juce_graphics/juce_graphics.h>

// The rotary knobs: one frame image per position, frame 0 at the minimum.
class KnobPainter
{
public:
    static constexpr int frameCount = 60;
    static constexpr int ampKnobSize = 60;
    static constexpr int pedalKnobSize = 40;

    // Pointer direction of a frame in radians, clockwise from straight up: -135 to +135 degrees.
    static float getPointerAngle (int frame);

    static juce::Image drawAmpKnobFrame (int frame);
    static juce::Image drawPedalKnobFrame (int frame);

    // Black skirted knob with a brushed cap and a cream pointer; radius is the skirt's.
    static void paintAmpKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float angle);

    // Small black pedal knob with a white pointer line.
    static void paintPedalKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float angle);
};
