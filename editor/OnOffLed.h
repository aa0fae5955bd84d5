#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An LED image shown while its flag is set.
class OnOffLed : public juce::Component
{
public:
    OnOffLed() = default;
    ~OnOffLed() override = default;

    void paint (juce::Graphics&) override;

    // Stores the flag and repaints when it changes.
    void setOn (bool shouldBeOn);
    bool getOn() const noexcept { return isOn; }

private:
    bool isOn = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnOffLed)
};
