#pragma once

#include "AmpLookAndFeelBase.h"

// The pedalboard's look: pedal knobs as frame images; footswitches draw nothing over the picture.
class EffectsLookAndFeel : public AmpLookAndFeelBase
{
public:
    EffectsLookAndFeel() = default;
    ~EffectsLookAndFeel() override = default;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsLookAndFeel)
};
