#pragma once

#include "AmpLookAndFeelBase.h"

// The cabinet menu: JUCE's own drawing in the panel's dark colours.
class CabMenuLookAndFeel : public AmpLookAndFeelBase
{
public:
    CabMenuLookAndFeel();
    ~CabMenuLookAndFeel() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabMenuLookAndFeel)
};
