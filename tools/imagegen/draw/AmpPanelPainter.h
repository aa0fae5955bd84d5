#pragma once

#include "AmpModelStyle.h"

// One amp model's 1200 x 600 background: top strip, covered cabinet, grille with the model's name,
// and the control plate with a printed label and scale under every control.
class AmpPanelPainter
{
public:
    static constexpr int width = 1200;
    static constexpr int height = 600;

    static juce::Image draw (const AmpModelStyle& style);
};
