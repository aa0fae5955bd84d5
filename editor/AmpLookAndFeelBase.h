#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

// Base of the editor's look-and-feels: the shared embedded font and the knob frame names.
class AmpLookAndFeelBase : public juce::LookAndFeel_V4
{
public:
    AmpLookAndFeelBase() = default;
    ~AmpLookAndFeelBase() override = default;

    // The Work Sans font made once from the embedded font file; callers copy it and set a height.
    static const juce::Font& getEmbeddedTypeface();

    // Resource name of the knob frame for a slider position from 0 to 1: prefix + two digits + "_png".
    std::string getFrameImageName (const char* prefix, float sliderPos) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpLookAndFeelBase)
};
