#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The custom cabinet file procedure of the cabinet controls: the file dialog, starting at the
// last file or the user's Music folder; the location and format checks with their alerts; and
// the last file that passed the location check, kept as "torvoLastIRFile" in the edition's
// settings file (the standalone shell's own file).
class CabinetFileChooser
{
public:
    enum class Result
    {
        accepted,
        unsupportedLocation,
        unsupportedFormat
    };

    CabinetFileChooser();
    ~CabinetFileChooser();

    // Opens the file dialog. Each answer reaches onAnswer (an empty file when cancelled), but
    // only while owner, the component that holds this chooser, still exists.
    void choose (juce::Component& owner, std::function<void (const juce::File&)> onAnswer);

    // Checks a chosen file and remembers its path when its location passes; tells the user of a refusal.
    Result check (const juce::File& file);

    // Where the dialog starts.
    juce::File getStartLocation();

    juce::ApplicationProperties& getSettings() noexcept { return settings; }

    // The alert of a file that is not a usable WAV.
    static void showFormatAlert();

    // Where the standalone shell keeps its own settings. When a source is set and answers, the
    // last file is kept there, so the shell never overwrites it with an older copy.
    static void setSharedSettingsSource (std::function<juce::PropertySet*()> source);
    static juce::PropertySet* getSharedSettings();

    // Stands in for the file dialog (tests): it is given the start location and answers once,
    // at once or later, with the chosen file or an empty one. Empty: the file dialog.
    using Dialog = std::function<void (const juce::File& start, std::function<void (const juce::File&)> answer)>;
    static void setDialog (Dialog dialog);

private:
    juce::ApplicationProperties settings;
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabinetFileChooser)
};
