/*
 * Keeps at most one pending notice about an unusable cabinet, posted from any thread under a spin
 * lock, and wakes the listener through an async update on the message thread. lastReported blocks
 * a repeat report of the same path until a usable check of that path clears it.
 */
#include "CabinetNotice.h"

CabinetNotice::~CabinetNotice()
{
    // No callback may reach the listener after this object is gone.
    cancelPendingUpdate();
}

void CabinetNotice::post (CabinetFile::Status status, const juce::String& path)
{
    {
        const juce::SpinLock::ScopedLockType sl (lock);

        if (status == CabinetFile::Status::usable)
        {
            // Fixed since: a later failure of the same file is news again.
            if (path == lastReported)
                lastReported = {};

            return;
        }

        if (path.isEmpty() || path == lastReported)
            return;

        lastReported = path;
        // A newer notice replaces one not yet taken.
        pending = { status, path };
    }

    triggerAsyncUpdate();
}

CabinetNotice::Notice CabinetNotice::take()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    // Leaves a default notice with usable status behind, so a second take reports nothing.
    return std::exchange (pending, Notice {});
}

void CabinetNotice::setListener (Listener* listenerToUse)
{
    listener = listenerToUse;
}

void CabinetNotice::removeListener (Listener* listenerToRemove)
{
    if (listener == listenerToRemove)
        listener = nullptr;
}

void CabinetNotice::handleAsyncUpdate()
{
    if (listener != nullptr)
        listener->cabinetNoticePosted();
}
