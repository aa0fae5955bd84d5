/*
 * Calls made on the message thread run the callback at once; calls from other threads set atomic
 * flags and post one async update, whose handler takes and clears both flags so merged requests
 * run once.
 */
#include "EditorRefresher.h"

EditorRefresher::EditorRefresher (Callback callbackToUse)
    : callback (std::move (callbackToUse))
{
}

EditorRefresher::~EditorRefresher()
{
    cancelPendingUpdate();
}

void EditorRefresher::request (bool refreshLists, bool repaint)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (callback != nullptr)
            callback (refreshLists, repaint);

        return;
    }

    if (refreshLists)
        pendingLists = true;

    if (repaint)
        pendingRepaint = true;

    triggerAsyncUpdate();
}

void EditorRefresher::handleAsyncUpdate()
{
    // The flags are cleared before the callback, so a request arriving during it posts a fresh
    // update.
    const auto lists = pendingLists.exchange (false);
    const auto repaint = pendingRepaint.exchange (false);

    if (callback != nullptr && (lists || repaint))
        callback (lists, repaint);
}
