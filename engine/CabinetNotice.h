#pragma once

#include "CabinetFile.h"

#include <juce_events/juce_events.h>

// A cabinet file that a preset or a state named and that could not be used, kept until the
// editor tells the user. Any thread posts; the listener hears of it on the message thread, or,
// set later, takes it itself. The same file is not reported twice in a row.
class CabinetNotice : private juce::AsyncUpdater
{
public:
    struct Notice
    {
        CabinetFile::Status status = CabinetFile::Status::usable;
        juce::String path;
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void cabinetNoticePosted() = 0;
    };

    CabinetNotice() = default;
    ~CabinetNotice() override;

    // Records the outcome of a check of the file at `path`; a usable one, or an empty path,
    // posts nothing.
    void post (CabinetFile::Status status, const juce::String& path);

    // The notice not yet taken, if any (status usable when none).
    Notice take();

    // Message thread only.
    void setListener (Listener* listenerToUse);
    void removeListener (Listener* listenerToRemove);

private:
    void handleAsyncUpdate() override;

    juce::SpinLock lock;
    Notice pending;
    juce::String lastReported;
    Listener* listener = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabinetNotice)
};
