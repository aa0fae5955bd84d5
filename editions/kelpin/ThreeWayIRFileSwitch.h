#pragma once

#include "CabinetFileChooser.h"
#include "CabinetPosition.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

// The cabinet switch (CabinetPosition): 0 the amp model's own cabinet, 1 the user's WAV file, 2 none.
// A press on its left part toggles between the amp's cabinet and none (and leaves the user's
// file for the amp's cabinet); a press on its right part chooses a file, and an accepted file
// moves it to 1. It keeps its position and the file's path and tells its listeners; what that
// means for the processor is the owner's business.
class ThreeWayIRFileSwitch : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void threeWaySwitchChanged (ThreeWayIRFileSwitch* changedSwitch) = 0;
    };

    // Presses at x above this are on the right part of the 40-pixel image.
    static constexpr int lastLeftPartX = 31;

    ThreeWayIRFileSwitch();
    ~ThreeWayIRFileSwitch() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Stores the position; 1 is stored and told again even when the switch stands there (a new
    // file). Without notification it may be called from any thread (it only stores the position,
    // which repaintIfMoved shows); listeners are told on the message thread only.
    void setState (int newPosition, bool notify);

    // Repaints when the position differs from the one painted last (message thread).
    void repaintIfMoved();
    int getState() const noexcept { return position.load(); }

    // The last file that passed the checks.
    const juce::String& getFilePath() const noexcept { return filePath; }

    // Checks a chosen file; an accepted one becomes the file and moves the switch to 1.
    CabinetFileChooser::Result loadCustomIrFile (const juce::File& file);

    juce::ApplicationProperties& getSettings() noexcept { return cabinetFileChooser.getSettings(); }

private:
    void chooseCustomIrFile();

    juce::ListenerList<Listener> listeners;
    std::atomic<int> position { CabinetPosition::ampCabinet };
    int paintedPosition = -1;
    std::unique_ptr<juce::Drawable> upImage, downImage, middleImage;
    juce::String filePath;
    CabinetFileChooser cabinetFileChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreeWayIRFileSwitch)
};
