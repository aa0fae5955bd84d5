#pragma once

#include <juce_core/juce_core.h>

// Tells the user that a restored cabinet file is gone. Callable from any thread: the alert is
// posted to the message thread and the caller never waits for it. While one is pending or on
// screen no second one is posted; without a display nothing is shown.
class MissingCabinetAlert
{
public:
    static const char* const title;

    // "Cabinet IR file. Using default instead." + path + " not found."; a path longer than any
    // real one is cut.
    static juce::String makeMessage (const juce::String& path);

    // False when an alert was already pending or shown.
    static bool post (const juce::String& path);
};
