#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

// Runs an editor refresh on the message thread: at once when asked there, otherwise posted
// to it without waiting. Requests made before a posted one runs are merged; nothing runs
// once the refresher is gone.
class EditorRefresher : private juce::AsyncUpdater
{
public:
    using Callback = std::function<void (bool refreshLists, bool repaint)>;

    explicit EditorRefresher (Callback callbackToUse);
    ~EditorRefresher() override;

    void request (bool refreshLists, bool repaint);

private:
    void handleAsyncUpdate() override;

    Callback callback;
    std::atomic<bool> pendingLists { false };
    std::atomic<bool> pendingRepaint { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorRefresher)
};
