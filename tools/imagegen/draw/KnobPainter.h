#pragma once

#include <juce_graphics/juce_graphics.h>

// The rotary knobs: one frame image per position, frame 0 at the minimum.
class KnobPainter
{
public:
    static constexpr int frameCount = 60;
    static constexpr int ampKnobSize = 60;
    static constexpr int pedalKnobSize = 40;
    static constexpr int kelpinKnobSize = 70;

    // Colours of an amp knob: skirt, top face and pointer.
    struct Finish
    {
        juce::Colour skirtLight, skirtDark;
        juce::Colour faceLight, faceMid, faceDark;
        juce::Colour pointer;
        float ridgeDark, ridgeLit;      // grey levels of the grip ridges away from and towards the light

        static Finish black();          // first edition: black with a cream pointer
        static Finish ivory();          // second edition: ivory skirt and face with a dark pointer
    };

    // Pointer direction of a frame in radians, clockwise from straight up: -135 to +135 degrees.
    static float getPointerAngle (int frame);

    static juce::Image drawAmpKnobFrame (int frame);
    static juce::Image drawPedalKnobFrame (int frame);
    static juce::Image drawKelpinKnobFrame (int frame);

    // Skirted knob with a ridged rim, a spun cap and a pointer line; radius is the skirt's.
    static void paintAmpKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float angle,
                              const Finish& finish = Finish::black());

    // Small black pedal knob with a white pointer line.
    static void paintPedalKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float angle);
};
