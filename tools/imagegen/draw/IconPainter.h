#pragma once

#include "KnobPainter.h"

// The application icon: a lit amp knob on a covered, rounded square.
class IconPainter
{
public:
    struct Style
    {
        juce::Colour covering, glow, piping, litTick, unlitTick;
        KnobPainter::Finish knob;

        static Style vintorq();
        static Style kelpin();
    };

    static juce::Image draw (int size, const Style& style = Style::vintorq());
};
