/*
 * Posts at most one missing-cabinet alert at a time. post claims a shared flag, builds the message
 * and queues it for the message thread; the flag is released when the box is closed, when no
 * display exists or when queuing fails.
 */
#include "MissingCabinetAlert.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace
{
    // True from a successful claim in post until one of the three releases clears it.
    std::atomic<bool> alertActive { false };

    // Longer than any path a file system takes; keeps the alert window on the screen.
    constexpr int maxShownPathLength = 1024;

    void showOnMessageThread (const juce::String& message)
    {
        // No display, as in a headless host: nothing is shown and the flag is released so a later
        // post can try again.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            alertActive = false;
            return;
        }

        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, MissingCabinetAlert::title,
                                                message, "OK", nullptr,
                                                juce::ModalCallbackFunction::create ([] (int) { alertActive = false; }));
    }
}

const char* const MissingCabinetAlert::title = "File not found";

juce::String MissingCabinetAlert::makeMessage (const juce::String& path)
{
    // A 1500-character path shows its first 1024 characters followed by "...".
    const auto shown = path.length() > maxShownPathLength ? path.substring (0, maxShownPathLength) + "..." : path;
    return "Cabinet IR file. Using default instead." + shown + " not found.";
}

bool MissingCabinetAlert::post (const juce::String& path)
{
    // exchange returns the previous value; true means another alert is pending, so this call
    // leaves the flag set and reports false.
    if (alertActive.exchange (true))
        return false;

    auto message = makeMessage (path);

    // callAsync returns false when the message cannot be queued; the flag is released so a later
    // post is not blocked.
    if (! juce::MessageManager::callAsync ([message] { showOnMessageThread (message); }))
    {
        alertActive = false;
        return false;
    }

    return true;
}
