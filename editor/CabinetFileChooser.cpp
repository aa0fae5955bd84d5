/*
 * Runs the cabinet file dialog and checks its answer. choose opens the dialog, or the test
 * replacement, at getStartLocation and passes the chosen file on while its owner lives; the owner
 * then hands that file to check. check refuses paths outside a Music folder, records the path,
 * then tests the WAV format. Two function-local statics hold the shared settings source and the
 * replacement dialog, so every chooser instance sees the same ones.
 */
#include "CabinetFileChooser.h"

#include "CabinetFile.h"
#include "EditionSettings.h"

namespace
{
    const char* const lastIrFileKey = "torvoLastIRFile";

    const char* const locationMessage =
        "Due to Apple's file security policies this version of Torvo supports impulse file loading only "
        "from your user account's Music folder or its subfolders\n\n"
        "Such as: /Users/yourUserName/Music/IRs/my_awesome_cab.wav";

    // Function-local static: one source for all choosers, built on first use and empty until
    // setSharedSettingsSource is called.
    std::function<juce::PropertySet*()>& sharedSettingsSource()
    {
        static std::function<juce::PropertySet*()> source;
        return source;
    }

    CabinetFileChooser::Dialog& replacementDialog()
    {
        static CabinetFileChooser::Dialog dialog;
        return dialog;
    }
}

CabinetFileChooser::CabinetFileChooser()
{
    // The private properties file is named after the edition's product name plus ".settings". On
    // macOS it sits under Library/Application Support, and pending changes are written three
    // seconds after the last one.
    juce::PropertiesFile::Options options;
    options.applicationName = getEditionSettings().productName;
    options.filenameSuffix = ".settings";
   #if JUCE_LINUX || JUCE_BSD
    // The standalone shell keeps its settings in ~/.config on Linux; share its file.
    options.folderName = "~/.config";
   #else
    options.folderName = "";
   #endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    settings.setStorageParameters (options);
}

CabinetFileChooser::~CabinetFileChooser() = default;

void CabinetFileChooser::setSharedSettingsSource (std::function<juce::PropertySet*()> source)
{
    sharedSettingsSource() = std::move (source);
}

juce::PropertySet* CabinetFileChooser::getSharedSettings()
{
    auto& source = sharedSettingsSource();
    // Null both when no source is set and when the source itself answers null; callers then fall
    // back to the private file.
    return source != nullptr ? source() : nullptr;
}

void CabinetFileChooser::setDialog (Dialog dialog)
{
    replacementDialog() = std::move (dialog);
}

juce::File CabinetFileChooser::getStartLocation()
{
    juce::String lastPath;

    // The shared set wins: the private file is read only when there is none, so a path stored
    // there is ignored while a shared source answers.
    if (auto* shared = getSharedSettings())
        lastPath = shared->getValue (lastIrFileKey);
    else if (auto* userSettings = settings.getUserSettings())
        lastPath = userSettings->getValue (lastIrFileKey);

    if (lastPath.isNotEmpty())
        return juce::File::createFileWithoutCheckingPath (lastPath);

    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

void CabinetFileChooser::choose (juce::Component& owner, std::function<void (const juce::File&)> onAnswer)
{
    juce::Component::SafePointer<juce::Component> safeOwner (&owner);
    // If the owner is deleted while the dialog is open, the answer is dropped instead of reaching
    // onAnswer.
    auto answer = [safeOwner, onAnswer = std::move (onAnswer)] (const juce::File& file)
    {
        if (safeOwner != nullptr)
            onAnswer (file);
    };

    const auto start = getStartLocation();

    if (auto& dialog = replacementDialog())
    {
        dialog (start, std::move (answer));
        return;
    }

    // Kept as a member because the asynchronous dialog must stay alive until its callback runs;
    // only .wav files can be picked.
    fileChooser = std::make_unique<juce::FileChooser> ("Please select the IR file.", start, "*.wav", true, false);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [answer] (const juce::FileChooser& chooser) { answer (chooser.getResult()); });
}

CabinetFileChooser::Result CabinetFileChooser::check (const juce::File& file)
{
    const auto path = file.getFullPathName();

    // A case-sensitive substring test on the whole path: /Users/me/Music/IRs/cab.wav passes, while
    // /Users/me/Downloads/cab.wav is refused and nothing is remembered.
    if (! path.contains ("Music"))
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                "Unupported File Location", locationMessage, "OK");
        return Result::unsupportedLocation;
    }

    // The path is remembered before the format check, so a file refused for its format still
    // becomes the next start location.
    if (auto* shared = getSharedSettings())
    {
        // The shell's own settings object: it saves the key with the rest of its file.
        shared->setValue (lastIrFileKey, path);
    }
    else if (auto* userSettings = settings.getUserSettings())
    {
        // The shell writes this file too: start from what is on disk so its keys survive.
        userSettings->reload();
        userSettings->setValue (lastIrFileKey, path);
    }

    if (CabinetFile::check (file) != CabinetFile::Status::usable)
    {
        showFormatAlert();
        return Result::unsupportedFormat;
    }

    return Result::accepted;
}

void CabinetFileChooser::showFormatAlert()
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Not supported file format",
                                            "Supported file format: Wav file, 16/24 bits, 44.1khz, 48khz, 96khz.",
                                            "OK");
}
