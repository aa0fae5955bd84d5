/*
 * Shows a 60 by 60 cabinet switch; a click opens a menu of factory cabinets, the last custom file,
 * a loader and a bypass item. Each choice is written to the processor's amp collection, then
 * updateCabIr is called. Custom files are picked with an async file chooser, must have "Music" in
 * their path and must pass the cabinet checks. The last path goes to the shared shell settings
 * when a source is set, else to this component's own properties file. Cabinet notices from the
 * processor appear as alert boxes, both when posted and once just after construction.
 */
#include "MultiIrComponent.h"

#include "EditionSettings.h"
#include "EditorImages.h"
#include "TorvoAudioProcessor.h"

namespace
{
    const char* const lastIrFileKey = "torvoLastIRFile";

    // A function-local static, so one source serves every instance. While it is empty,
    // getSharedSettings gives null.
    std::function<juce::PropertySet*()>& sharedSettingsSource()
    {
        static std::function<juce::PropertySet*()> source;
        return source;
    }

    const char* const locationMessage =
        "Due to Apple's file security policies this version of Torvo supports impulse file loading only "
        "from your user account's Music folder or its subfolders\n\n"
        "Such as: /Users/yourUserName/Music/IRs/my_awesome_cab.wav";

    // fellBack: a factory cabinet took the file's place.
    void showFileAlert (CabinetFile::Status status, const juce::String& path, bool fellBack)
    {
        // Only notFound and unsupportedFormat raise a box; a usable status, such as an empty
        // notice from take, shows nothing.
        if (status == CabinetFile::Status::notFound)
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "File not found",
                                                    "Cabinet IR file " + path + " not found."
                                                        + (fellBack ? " Using a factory cabinet instead." : ""),
                                                    "OK");
        else if (status == CabinetFile::Status::unsupportedFormat)
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                    "Not supported file format",
                                                    "Supported file format: Wav file, 16/24 bits, 44.1khz, 48khz, 96khz.",
                                                    "OK");
    }
}

MultiIrComponent::MultiIrComponent (TorvoAudioProcessor* processorToUse)
    : processor (processorToUse)
{
    jassert (processor != nullptr);

    // Settings are stored as XML under the edition's product name, saved 3 seconds after a change,
    // per user.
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

    setSize (60, 60);

    // A notice posted before the editor opened (a restore at start-up) is shown once the
    // message loop runs, if the chooser is still there.
    processor->getCabinetNotice().setListener (this);
    juce::Component::SafePointer<MultiIrComponent> safeThis (this);
    // The safe pointer turns the callback into a no-op if the chooser is deleted before the
    // message loop runs it.
    juce::MessageManager::callAsync ([safeThis]
    {
        if (auto* chooser = safeThis.getComponent())
            chooser->showPendingNotice();
    });
}

MultiIrComponent::~MultiIrComponent()
{
    // Without this the notice could call cabinetNoticePosted on a deleted chooser.
    processor->getCabinetNotice().removeListener (this);

    // A menu still open would call back into a chooser that is gone.
    if (menuIsOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

void MultiIrComponent::paint (juce::Graphics& g)
{
    const bool cabOn = processor->getAmpCollection().cabIrOn.load();
    const auto image = EditorImages::fromSourceFile (cabOn ? "vintor_3way_down.png" : "vintor_3way_up.png");

    if (image.isValid())
        g.drawImageAt (image, 0, 0);
    else
        EditorImages::drawMissingSwitch (g, getLocalBounds().toFloat(), ! cabOn);
}

void MultiIrComponent::resized()
{
}

juce::PopupMenu MultiIrComponent::createMenu() const
{
    const auto& selection = processor->getAmpCollection();
    juce::PopupMenu menu;

    // Item ids are index + 1 because the menu returns 0 on dismissal, so factory ids run from 1
    // and must stay below customIrItem for handleMenuResult.
    for (size_t i = 0; i < selection.factoryIrs.size(); ++i)
    {
        const auto& factoryIr = selection.factoryIrs[i];
        // A factory item is ticked only when it is selected, no custom file is in use and the
        // cabinet is on.
        const auto ticked = (int) i == selection.selectedFactoryIr && ! selection.customIrInUse && selection.cabIrOn;
        menu.addItem ((int) i + 1, factoryIr != nullptr ? factoryIr->displayName : juce::String(), true, ticked);
    }

    menu.addSeparator();

    // The custom item appears only once a file name is stored, and shows just the file's name.
    if (selection.customIrFilename.isNotEmpty())
        menu.addItem (customIrItem, juce::File::createFileWithoutCheckingPath (selection.customIrFilename).getFileName(),
                      true, selection.customIrInUse && selection.cabIrOn);

    menu.addItem (loadCustomIrItem, "Load Custom IR", true, false);
    menu.addSeparator();
    menu.addItem (bypassCabItem, "BYPASS CAB", true, ! selection.cabIrOn);

    return menu;
}

void MultiIrComponent::mouseDown (const juce::MouseEvent&)
{
    auto menu = createMenu();
    menu.setLookAndFeel (&menuLookAndFeel);
    // Lets the destructor dismiss a menu whose callback is still due.
    menuIsOpen = true;

    juce::Component::SafePointer<MultiIrComponent> safeThis (this);
    // A dismissed menu gives 0, which matches no branch in handleMenuResult and leads only to a
    // repaint.
    menu.showMenuAsync (juce::PopupMenu::Options(), [safeThis] (int result)
    {
        if (auto* chooser = safeThis.getComponent())
        {
            chooser->menuIsOpen = false;
            chooser->handleMenuResult (result);
        }
    });

    menu.setLookAndFeel (nullptr);
}

void MultiIrComponent::handleMenuResult (int result)
{
    auto& selection = processor->getAmpCollection();

    // Factory ids map back to indices. For example, result 3 selects factory cabinet 2.
    if (result >= 1 && result < customIrItem)
    {
        selection.selectedFactoryIr = result - 1;
        selection.customIrInUse = false;
        selection.cabIrOn = true;
        processor->updateCabIr();
    }
    else if (result == customIrItem)
    {
        // The file may have gone or changed since it was chosen.
        const auto path = selection.customIrFilename.get();
        const auto status = CabinetFile::check (path);

        if (status == CabinetFile::Status::usable)
        {
            selection.customIrInUse = true;
            selection.cabIrOn = true;
            processor->updateCabIr();
        }
        else
        {
            // The selection is left as it was, and the alert carries no factory-cabinet note.
            showFileAlert (status, path, false);
        }
    }
    else if (result == loadCustomIrItem)
    {
        // The chooser returns at once; its callback loads the file and repaints again later.
        chooseCustomIrFile();
    }
    else if (result == bypassCabItem)
    {
        selection.cabIrOn = false;
        processor->updateCabIr();
    }

    repaint();
}

void MultiIrComponent::setSharedSettingsSource (std::function<juce::PropertySet*()> source)
{
    sharedSettingsSource() = std::move (source);
}

juce::PropertySet* MultiIrComponent::getSharedSettings()
{
    auto& source = sharedSettingsSource();
    // Null when no source is set or when the source itself gives null.
    return source != nullptr ? source() : nullptr;
}

void MultiIrComponent::chooseCustomIrFile()
{
    auto start = juce::File::getSpecialLocation (juce::File::userMusicDirectory);

    // When shared settings exist, the component's own file is never consulted, even if the shared
    // value is empty.
    if (auto* shared = getSharedSettings())
    {
        const auto lastPath = shared->getValue (lastIrFileKey);

        if (lastPath.isNotEmpty())
            start = juce::File::createFileWithoutCheckingPath (lastPath);
    }
    else if (auto* userSettings = settings.getUserSettings())
    {
        const auto lastPath = userSettings->getValue (lastIrFileKey);

        if (lastPath.isNotEmpty())
            start = juce::File::createFileWithoutCheckingPath (lastPath);
    }

    // The chooser is held in a member so it outlives the async launch.
    fileChooser = std::make_unique<juce::FileChooser> ("Please select the IR file.", start, "*.wav", true, false);

    juce::Component::SafePointer<MultiIrComponent> safeThis (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safeThis] (const juce::FileChooser& chooser)
    {
        auto* component = safeThis.getComponent();

        if (component == nullptr)
            return;

        const auto file = chooser.getResult();

        // Cancelling gives an empty File, so nothing loads and only a repaint follows.
        if (file != juce::File())
            component->loadCustomIrFile (file);

        component->repaint();
    });
}

MultiIrComponent::CustomIrResult MultiIrComponent::loadCustomIrFile (const juce::File& file)
{
    const auto path = file.getFullPathName();

    // Any full path containing the text "Music" passes. A rejected path is not remembered.
    if (! path.contains ("Music"))
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                "Unupported File Location", locationMessage, "OK");
        return CustomIrResult::unsupportedLocation;
    }

    // The path is remembered before the format check, so the next chooser starts at it even if the
    // file is refused.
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

    // Any failing status, including notFound, is reported as an unsupported format.
    if (CabinetFile::check (file) != CabinetFile::Status::usable)
    {
        showFileAlert (CabinetFile::Status::unsupportedFormat, path, false);
        return CustomIrResult::unsupportedFormat;
    }

    auto& selection = processor->getAmpCollection();
    // The name and flags are set before updateCabIr so the update sees the new choice.
    selection.customIrFilename = path;
    selection.customIrInUse = true;
    selection.cabIrOn = true;
    processor->updateCabIr();

    return CustomIrResult::accepted;
}

void MultiIrComponent::cabinetNoticePosted()
{
    // Called by the notice's async update on the message thread.
    showPendingNotice();
}

void MultiIrComponent::showPendingNotice()
{
    // take clears the pending notice, so each one is shown once. fellBack true adds the
    // factory-cabinet note for a missing file.
    const auto notice = processor->getCabinetNotice().take();
    showFileAlert (notice.status, notice.path, true);
}
