#pragma once

#include <juce_graphics/juce_graphics.h>

// Switch and lamp images: the panel toggles, the input-channel slide switch and the lit LED.
class SwitchPainter
{
public:
    // 60 x 60 bat-lever toggle, lever up or down; neither position is marked on or off.
    static juce::Image drawToggle (bool leverUp);

    // 40 x 40 three-position toggle of the second edition: 0 lever down, 1 middle, 2 up.
    static juce::Image drawThreeWay (int position);

    // The toggle at a scale of the 60 x 60 one; tilt -1 lever up, 0 straight out, +1 down.
    static void paintToggle (juce::Graphics& g, juce::Point<float> centre, float scale, float tilt);

    // 27 x 14 slide switch, thumb at the right (channel R) or the left (channel L).
    static juce::Image drawChannelSwitch (bool right);

    // 22 x 22 red LED, lit, with its glow; transparent outside the glow.
    static juce::Image drawLitLed();

    // The unlit LED in its bezel as printed on a panel: lens radius matches the lit image.
    static void paintLedSocket (juce::Graphics& g, juce::Point<float> centre);

    static constexpr float ledLensRadius = 5.5f;
};
