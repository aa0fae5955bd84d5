/*
 * Builds the panel's top bar: amp and preset pickers, a pedalboard toggle, and save and delete
 * buttons with a hidden name field for new presets. Picking an amp or a preset writes its index
 * into the processor's amp collection and asks the processor to re-apply the settings or the
 * preset. The refresh methods rebuild both lists from the collection, with each item ID one above
 * its index. Saving reveals the name field on the first press and stores the preset on the second,
 * while deleting asks before erasing. Both then write the user-preset file and report problems in
 * an alert.
 */
#include "AmpTopBar.h"

#include "MainComponent.h"
#include "StoredXml.h"
#include "TorvoAudioProcessor.h"

namespace
{
    void setUpComboBox (juce::ComboBox& box)
    {
        box.setEditableText (false);
        box.setJustificationType (juce::Justification::centred);
        box.setTextWhenNothingSelected ({});
        // An empty list shows this text, for example after refreshAmpList runs with no processor.
        box.setTextWhenNoChoicesAvailable ("(no choices)");
    }

    void setUpLabel (juce::Label& label)
    {
        label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        label.setJustificationType (juce::Justification::centred);
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textColourId, juce::Colour (0xfff2f2f2));
        label.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    }

    void setUpButtonColours (juce::TextButton& button)
    {
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff111111));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xfff2f2f2));
    }
}

AmpTopBar::AmpTopBar()
{
    pedalboardButton = std::make_unique<juce::TextButton> ("new button");
    addAndMakeVisible (*pedalboardButton);
    pedalboardButton->setButtonText ("PEDALBOARD");
    setUpButtonColours (*pedalboardButton);
    pedalboardButton->addListener (this);
    pedalboardButton->setBounds (742, 32, 200, 39);

    ampComboBox = std::make_unique<juce::ComboBox> ("new combo box");
    addAndMakeVisible (*ampComboBox);
    setUpComboBox (*ampComboBox);
    // refreshAmpList clears these items and the separator, then rebuilds the list from the amp
    // collection.
    for (int id = 1; id <= 5; ++id)
        ampComboBox->addItem (juce::String (id), id);
    ampComboBox->addSeparator();
    ampComboBox->addListener (this);
    ampComboBox->setBounds (20, 32, 200, 39);

    presetComboBox = std::make_unique<juce::ComboBox> ("new combo box");
    addAndMakeVisible (*presetComboBox);
    setUpComboBox (*presetComboBox);
    // refreshPresetList clears this item and rebuilds the list from the current amp's presets.
    presetComboBox->addItem ("1", 1);
    presetComboBox->addSeparator();
    presetComboBox->addListener (this);
    presetComboBox->setBounds (252, 32, 200, 39);

    ampLabel = std::make_unique<juce::Label> ("new label", "AMP");
    addAndMakeVisible (*ampLabel);
    setUpLabel (*ampLabel);
    ampLabel->setBounds (20, 5, 200, 24);

    presetLabel = std::make_unique<juce::Label> ("new label", "PRESET\n");
    addAndMakeVisible (*presetLabel);
    setUpLabel (*presetLabel);
    presetLabel->setBounds (252, 5, 200, 24);

    saveButton = std::make_unique<juce::TextButton> ("new button");
    addAndMakeVisible (*saveButton);
    saveButton->setButtonText ("SAVE");
    setUpButtonColours (*saveButton);
    // Both small buttons use this member look-and-feel, which the destructor detaches from them.
    saveButton->setLookAndFeel (&smallPresetButtonLookAndFeel);
    saveButton->addListener (this);
    saveButton->setBounds (299, 80, 46, 16);

    deleteButton = std::make_unique<juce::TextButton> ("new button");
    addAndMakeVisible (*deleteButton);
    deleteButton->setButtonText ("DELETE");
    setUpButtonColours (*deleteButton);
    deleteButton->setLookAndFeel (&smallPresetButtonLookAndFeel);
    deleteButton->addListener (this);
    deleteButton->setBounds (351, 80, 58, 16);

    presetNameEditor = std::make_unique<juce::TextEditor> ("new text editor");
    addAndMakeVisible (*presetNameEditor);
    presetNameEditor->setTooltip ("Name Your Preset");
    presetNameEditor->setMultiLine (false, false);
    presetNameEditor->setReturnKeyStartsNewLine (false);
    presetNameEditor->setReadOnly (false);
    presetNameEditor->setScrollbarsShown (false);
    presetNameEditor->setCaretVisible (true);
    presetNameEditor->setPopupMenuEnabled (false);
    presetNameEditor->setColour (juce::TextEditor::textColourId, juce::Colour (0xfff2f2f2));
    presetNameEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff111111));
    presetNameEditor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0x00000000));
    presetNameEditor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    presetNameEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    presetNameEditor->setTextToShowWhenEmpty ("Name Your Preset", juce::Colour (0xffd3d3d3));
    // Caps typing at the same length that makePresetName cuts to.
    presetNameEditor->setInputRestrictions (maximumPresetNameLength);
    presetNameEditor->setText ({});
    presetNameEditor->addListener (this);
    presetNameEditor->setBounds (252, 40, 200, 26);

    // Every child's bounds are set above, which is why resized does nothing.
    setSize (1200, 300);

    // Shows or hides the effects bar. Nothing happens while mainComponent is null.
    pedalboardButton->onClick = [this]
    {
        if (mainComponent != nullptr)
        {
            auto& pedalboard = mainComponent->getEffectsBar();
            pedalboard.setVisible (! pedalboard.isVisible());
        }
    };

    // Hidden until the first Save press, which saveUserPreset uses to reveal it.
    presetNameEditor->setVisible (false);
}

AmpTopBar::~AmpTopBar()
{
    // The look-and-feel is cleared and every child is destroyed in the body, so all of them are
    // gone before any member, smallPresetButtonLookAndFeel included, is destroyed.
    saveButton->setLookAndFeel (nullptr);
    deleteButton->setLookAndFeel (nullptr);

    pedalboardButton.reset();
    ampComboBox.reset();
    presetComboBox.reset();
    ampLabel.reset();
    presetLabel.reset();
    saveButton.reset();
    deleteButton.reset();
    presetNameEditor.reset();
}

void AmpTopBar::paint (juce::Graphics&)
{
}

void AmpTopBar::resized()
{
}

void AmpTopBar::buttonClicked (juce::Button* button)
{
    // The pedalboard button also reports here and falls through; its action lives in the onClick
    // lambda.
    if (button == saveButton.get())
        saveUserPreset();
    else if (button == deleteButton.get())
        deleteUserPreset();
}

void AmpTopBar::comboBoxChanged (juce::ComboBox* box)
{
    // Picks are ignored until a processor is set.
    if (audioProcessor == nullptr)
        return;

    auto& selection = audioProcessor->getAmpCollection();

    if (box == ampComboBox.get())
    {
        const auto index = ampComboBox->getSelectedItemIndex();

        // An out-of-range pick leaves the current amp unchanged, but soundSettingsChanged is still
        // called.
        if (index >= 0 && (size_t) index < selection.amps.size())
            selection.currentAmpIndex = index;

        audioProcessor->soundSettingsChanged (false);
    }
    else if (box == presetComboBox.get())
    {
        const auto index = presetComboBox->getSelectedItemIndex();

        // A null amp or an invalid index leaves currentPreset unchanged, and applyCurrentPreset
        // runs either way.
        if (auto amp = selection.getCurrentSoundSettings())
            if (index >= 0 && (size_t) index < amp->presets.size())
                amp->currentPreset = index;

        audioProcessor->applyCurrentPreset();
    }
}

void AmpTopBar::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Return can only come from the visible name field, so this reaches the storing branch.
    saveUserPreset();
}

void AmpTopBar::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    // Hiding and clearing the field cancels the save; the next Save press starts over.
    editor.setVisible (false);
    presetNameEditor->setText ({}, true);
}

void AmpTopBar::refreshAmpList()
{
    // Cleared even with no processor, so the box then shows "(no choices)".
    ampComboBox->clear (juce::dontSendNotification);

    if (audioProcessor == nullptr)
        return;

    const auto& selection = audioProcessor->getAmpCollection();

    for (size_t i = 0; i < selection.amps.size(); ++i)
    {
        const auto& amp = selection.amps[i];
        // IDs start at 1 because a ComboBox treats ID 0 as no selection. A null amp still gets an
        // empty item, so IDs stay at index + 1.
        ampComboBox->addItem (amp != nullptr ? amp->name : juce::String(), (int) i + 1);
    }

    const int index = selection.currentAmpIndex.load();
    // Example: currentAmpIndex 2 selects ID 3, and an invalid index gives ID 0, which leaves
    // nothing selected.
    const auto id = index >= 0 && (size_t) index < selection.amps.size() ? index + 1 : 0;
    // No notification is sent, so a refresh does not come back into comboBoxChanged.
    ampComboBox->setSelectedId (id, juce::dontSendNotification);
}

void AmpTopBar::refreshPresetList()
{
    presetComboBox->clear (juce::dontSendNotification);

    if (audioProcessor == nullptr)
        return;

    const auto amp = audioProcessor->getAmpCollection().getCurrentSoundSettings();

    if (amp == nullptr)
        return;

    for (size_t i = 0; i < amp->presets.size(); ++i)
    {
        const auto& preset = amp->presets[i];
        presetComboBox->addItem (preset != nullptr ? preset->name : juce::String(), (int) i + 1);
    }

    // Same mapping as for amps: a valid index selects ID index + 1, and anything else selects
    // nothing.
    const int index = amp->currentPreset;
    const auto id = index >= 0 && (size_t) index < amp->presets.size() ? index + 1 : 0;
    presetComboBox->setSelectedId (id, juce::dontSendNotification);
}

void AmpTopBar::saveUserPreset()
{
    // The first press only reveals and focuses the name field; the second press, or Return, stores
    // the preset.
    if (! presetNameEditor->isVisible())
    {
        presetNameEditor->setVisible (true);
        presetNameEditor->grabKeyboardFocus();
        return;
    }

    presetNameEditor->setVisible (false);

    const auto typed = presetNameEditor->getText();
    // Example: "  Lead  " becomes "Lead", and input longer than maximumPresetNameLength is cut and
    // trimmed again.
    const auto name = typed.isEmpty() ? juce::String ("Untitled") : makePresetName (typed);

    // A name of blanks alone saves nothing.
    if (name.isNotEmpty() && audioProcessor != nullptr)
    {
        // The current parameter state, passed through copyFiniteState, becomes the preset's XML
        // and is held by a shared pointer.
        auto state = copyFiniteState (audioProcessor->getValueTreeState());
        std::shared_ptr<juce::XmlElement> xml (state.createXml());

        auto& selection = audioProcessor->getAmpCollection();

        if (auto amp = selection.getCurrentSoundSettings())
        {
            auto preset = std::make_shared<PresetSetting>();
            preset->name = name;
            preset->state = xml;
            preset->isUserPreset = true;
            // These cabinet fields are the ones VintorQEdition reads, writes and applies for
            // presets.
            preset->factoryCabIrIndex = selection.selectedFactoryIr;
            preset->cabInUse = selection.cabIrOn.load();
            // The last custom file is kept while a factory cabinet is chosen; only a custom
            // file in use belongs to the preset, which recalls it by its name.
            if (selection.customIrInUse)
                preset->customIRFileName = selection.customIrFilename;

            // The new preset goes at the end and becomes current, and then the whole list is
            // written.
            amp->presets.push_back (preset);
            amp->currentPreset = (int) amp->presets.size() - 1;
            writeUserPresets (*amp);
        }

        // Rebuilt even when no current amp was found.
        refreshPresetList();
    }

    // Cleared on every path that follows the second press.
    presetNameEditor->setText ({}, true);
}

juce::String AmpTopBar::makePresetName (const juce::String& typed)
{
    // Trims both ends, cuts to maximumPresetNameLength characters, then trims the end again in
    // case the cut left blanks.
    return typed.trim().substring (0, maximumPresetNameLength).trimEnd();
}

void AmpTopBar::deleteUserPreset()
{
    if (audioProcessor == nullptr)
        return;

    const auto amp = audioProcessor->getCurrentSoundSettings();

    if (amp == nullptr)
        return;

    const int index = amp->currentPreset;

    // Nothing happens when there is no current preset, the index is out of range or the entry is
    // null. A factory preset is turned away just below.
    if (index < 0 || (size_t) index >= amp->presets.size() || amp->presets[(size_t) index] == nullptr)
        return;

    const auto& preset = *amp->presets[(size_t) index];

    if (! preset.isUserPreset)
        return;

    // The answer may come after the panel has closed.
    juce::Component::SafePointer<AmpTopBar> safeThis (this);
    // The box answers later, so deleteCurrentPresetConfirmed checks the current preset again
    // instead of reusing this one.
    juce::NativeMessageBox::showYesNoBox (juce::MessageBoxIconType::QuestionIcon,
                                          "Are you sure?",
                                          "Do you want to delete " + preset.name + " preset?",
                                          nullptr,
                                          juce::ModalCallbackFunction::create ([safeThis] (int result)
                                          {
                                              // A nonzero result is the yes answer.
                                              if (result != 0)
                                                  if (auto* bar = safeThis.getComponent())
                                                      bar->deleteCurrentPresetConfirmed();
                                          }));
}

void AmpTopBar::deleteCurrentPresetConfirmed()
{
    if (audioProcessor == nullptr)
        return;

    if (auto amp = audioProcessor->getAmpCollection().getCurrentSoundSettings())
    {
        const int index = amp->currentPreset;

        // Only a user preset goes, even if the selection changed while the question was open.
        if (index >= 0 && (size_t) index < amp->presets.size()
            && amp->presets[(size_t) index] != nullptr && amp->presets[(size_t) index]->isUserPreset)
        {
            // After erasing, the first preset becomes current, whatever its kind. The file is
            // written even when nothing was erased.
            amp->presets.erase (amp->presets.begin() + index);
            amp->currentPreset = 0;
        }

        writeUserPresets (*amp);
    }

    refreshPresetList();
}

void AmpTopBar::writeUserPresets (SoundSettings& amp)
{
    // The result tests as true on success, and damagedFileKept names the file where an unreadable
    // preset file was set aside.
    const auto result = amp.saveUserPresets();
    const auto& kept = result.damagedFileKept;

    // Stays silent only when the write succeeded and no damaged file was kept; an empty juce::File
    // means none was kept.
    if (result && kept == juce::File())
        return;

    const auto file = amp.options.getDefaultFile().getFullPathName();
    juce::String title, message;

    if (kept != juce::File())
    {
        message = "The user-preset file of " + amp.name + " could not be read in full. It was kept as "
                + kept.getFullPathName() + ".";
        // Besides the silent case, three outcomes are reported: the damaged file was kept and the
        // save worked, it was kept and the save failed, or the write alone failed.
        title = result ? "Damaged preset file kept" : "Presets not saved";
        message += result ? " The presets that could be read are now saved in " + file + "."
                          : " The presets could not be written to " + file + ".";
    }
    else
    {
        title = "Presets not saved";
        message = "The user presets of " + amp.name + " could not be written to " + file + ".";
    }

    // Asynchronous, so the save or delete path returns at once.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK");
}
