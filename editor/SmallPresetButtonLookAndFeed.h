#pragma once

#include "AmpLookAndFeel.h"

// The panel's look with a smaller button text, for SAVE and DELETE.
class SmallPresetButtonLookAndFeed : public AmpLookAndFeel
{
public:
    SmallPresetButtonLookAndFeed() = default;
    ~SmallPresetButtonLookAndFeed() override = default;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallPresetButtonLookAndFeed)
};
