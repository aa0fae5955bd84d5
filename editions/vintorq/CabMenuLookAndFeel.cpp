/*
 * Gives JUCE's menu drawing the panel's colours, set once at construction.
 */
#include "CabMenuLookAndFeel.h"

#include "AmpLookAndFeel.h"

CabMenuLookAndFeel::CabMenuLookAndFeel()
{
    AmpLookAndFeel::setPanelColours (*this);
}
