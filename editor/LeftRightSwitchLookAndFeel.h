/*
 * Declares the look for the input-channel switch. It overrides only toggle-button drawing, so the
 * switch shows one channel image per state.
 */
#pragma once

#include "AmpLookAndFeelBase.h"

// The input-channel switch: one image per channel.
class LeftRightSwitchLookAndFeel : public AmpLookAndFeelBase
{
public:
    LeftRightSwitchLookAndFeel() = default;
    ~LeftRightSwitchLookAndFeel() override = default;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeftRightSwitchLookAndFeel)
};
