#pragma once

#include "CabMenuLookAndFeel.h"
#include "CabinetFileChooser.h"
#include "CabinetNotice.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TorvoAudioProcessor;

// The cabinet chooser: a switch image that shows whether a cabinet is in use and opens a menu of
// the factory cabinets, the custom file, a new custom file and no cabinet. It also tells the user
// of a custom file that a preset or a state named and that could not be used.
class MultiIrComponent : public juce::Component,
                         private CabinetNotice::Listener
{
public:
    // Menu item IDs besides the factory cabinets (1..N).
    enum MenuItem
    {
        customIrItem = 998,
        loadCustomIrItem = 999,
        bypassCabItem = 1000
    };

    // Outcome of the checks of a chosen custom file.
    using CustomIrResult = CabinetFileChooser::Result;

    explicit MultiIrComponent (TorvoAudioProcessor* processor);
    ~MultiIrComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The menu for the current cabinet choice.
    juce::PopupMenu createMenu() const;

    // Acts on a menu result (0: dismissed); the file chooser opens for "Load Custom IR".
    void handleMenuResult (int result);

    // Checks a chosen custom file, remembers its path and makes it the cabinet when it passes.
    CustomIrResult loadCustomIrFile (const juce::File& file);

    juce::ApplicationProperties& getSettings() noexcept { return cabinetFileChooser.getSettings(); }

    // Shows the processor's cabinet notice, if one is waiting.
    void showPendingNotice();

private:
    void chooseCustomIrFile();
    void cabinetNoticePosted() override;

    TorvoAudioProcessor* processor;
    CabinetFileChooser cabinetFileChooser;
    CabMenuLookAndFeel menuLookAndFeel;
    bool menuIsOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiIrComponent)
};
