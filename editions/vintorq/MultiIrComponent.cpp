/*
 * Cabinet chooser of this edition. A click opens a popup menu built from the processor's
 * AmpCollection, and handleMenuResult writes the choice back into it (factory index, custom file
 * in use, cabinet on) before calling updateCabIr. A chosen custom file is checked by
 * CabinetFileChooser and used only when accepted. Notices about files that failed on restore come
 * through the processor's CabinetNotice, as a callback or through the check queued by the
 * constructor, and show as alerts.
 */
#include "MultiIrComponent.h"

#include "EditorImages.h"
#include "TorvoAudioProcessor.h"

namespace
{
    // fellBack: a factory cabinet took the file's place.
    void showFileAlert (CabinetFile::Status status, const juce::String& path, bool fellBack)
    {
        // notFound gets its own box with the path; unsupportedFormat uses the chooser's alert; any
        // other status shows nothing.
        if (status == CabinetFile::Status::notFound)
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "File not found",
                                                    "Cabinet IR file " + path + " not found."
                                                        + (fellBack ? " Using a factory cabinet instead." : ""),
                                                    "OK");
        else if (status == CabinetFile::Status::unsupportedFormat)
            CabinetFileChooser::showFormatAlert();
    }
}

MultiIrComponent::MultiIrComponent (TorvoAudioProcessor* processorToUse)
    : processor (processorToUse)
{
    // Every method dereferences the processor, so it must not be null.
    jassert (processor != nullptr);

    setSize (60, 60);

    // A notice posted before the editor opened (a restore at start-up) is shown once the
    // message loop runs, if the chooser is still there.
    processor->getCabinetNotice().setListener (this);
    juce::Component::SafePointer<MultiIrComponent> safeThis (this);
    // Runs after the constructor returns, once the message loop turns; the SafePointer skips it if
    // the chooser was deleted first.
    juce::MessageManager::callAsync ([safeThis]
    {
        if (auto* chooser = safeThis.getComponent())
            chooser->showPendingNotice();
    });
}

MultiIrComponent::~MultiIrComponent()
{
    // Unregistered first so no notice reaches a chooser being destroyed.
    processor->getCabinetNotice().removeListener (this);

    // A menu still open would call back into a chooser that is gone.
    if (menuIsOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

void MultiIrComponent::paint (juce::Graphics& g)
{
    // On draws the down image, off the up image; a missing image gets a drawn switch instead.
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

    // IDs are index + 1 because 0 means dismissed: factory cabinet 0 has ID 1. An item is ticked
    // only when it is selected, no custom file is in use and the cabinet is on.
    for (size_t i = 0; i < selection.factoryIrs.size(); ++i)
    {
        const auto& factoryIr = selection.factoryIrs[i];
        const auto ticked = (int) i == selection.selectedFactoryIr && ! selection.customIrInUse && selection.cabIrOn;
        menu.addItem ((int) i + 1, factoryIr != nullptr ? factoryIr->displayName : juce::String(), true, ticked);
    }

    menu.addSeparator();

    // Shown only once a path is remembered, with the file name alone as its text.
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
    // Set before the menu shows so the destructor can dismiss it; the callback clears it.
    menuIsOpen = true;

    juce::Component::SafePointer<MultiIrComponent> safeThis (this);
    // If the chooser was deleted while the menu was open, the result is dropped.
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

    // IDs 1 to 997 are factory cabinets: result 3 selects index 2. A dismissed menu (0) matches no
    // branch and only repaints.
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
            // Nothing replaced the file: the cabinet in use stays as it was.
            showFileAlert (status, path, false);
        }
    }
    else if (result == loadCustomIrItem)
    {
        chooseCustomIrFile();
    }
    else if (result == bypassCabItem)
    {
        // Index and custom path are kept, so choosing a cabinet again returns to them.
        selection.cabIrOn = false;
        processor->updateCabIr();
    }

    repaint();
}

void MultiIrComponent::chooseCustomIrFile()
{
    cabinetFileChooser.choose (*this, [this] (const juce::File& file)
    {
        // An empty File means the chooser was cancelled.
        if (file != juce::File())
            loadCustomIrFile (file);

        repaint();
    });
}

MultiIrComponent::CustomIrResult MultiIrComponent::loadCustomIrFile (const juce::File& file)
{
    const auto result = cabinetFileChooser.check (file);

    // A rejected file leaves the collection unchanged; the result goes back to the caller.
    if (result != CustomIrResult::accepted)
        return result;

    auto& selection = processor->getAmpCollection();
    // Path, in-use and on are all set before updateCabIr so the processor sees the complete
    // choice.
    selection.customIrFilename = file.getFullPathName();
    selection.customIrInUse = true;
    selection.cabIrOn = true;
    processor->updateCabIr();

    return CustomIrResult::accepted;
}

void MultiIrComponent::cabinetNoticePosted()
{
    showPendingNotice();
}

void MultiIrComponent::showPendingNotice()
{
    // take hands over the waiting notice; statuses other than notFound and unsupportedFormat show
    // nothing.
    const auto notice = processor->getCabinetNotice().take();
    showFileAlert (notice.status, notice.path, true);
}
