#pragma once

#include "SmallPresetButtonLookAndFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainComponent;
class TorvoAudioProcessor;
struct SoundSettings;

// The strip across the top of the panel: amp and preset choice, saving and deleting user presets,
// and the PEDALBOARD button.
class AmpTopBar : public juce::Component,
                  public juce::TextEditor::Listener,
                  public juce::Button::Listener,
                  public juce::ComboBox::Listener
{
public:
    AmpTopBar();
    ~AmpTopBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    // Refill the amp list and the current amp's preset list and select the current entries.
    void refreshAmpList();
    void refreshPresetList();

    // SAVE: shows the name field first, then saves a user preset under the typed name.
    void saveUserPreset();
    // DELETE: asks before deleting the current preset when it is a user preset.
    void deleteUserPreset();

    // The longest preset name: twenty characters of Work Sans 20, capitals included, fit the
    // 200-pixel preset box (squeezed at most to JUCE's 0.7) and keep the menu its width.
    static constexpr int maximumPresetNameLength = 20;

    // The name a typed text gives: trimmed and cut to the longest name; empty for blanks alone.
    static juce::String makePresetName (const juce::String& typed);

    MainComponent* mainComponent = nullptr;
    TorvoAudioProcessor* audioProcessor = nullptr;

private:
    void deleteCurrentPresetConfirmed();
    void writeUserPresets (SoundSettings& amp);

    SmallPresetButtonLookAndFeed smallPresetButtonLookAndFeel;
    std::unique_ptr<juce::TextButton> pedalboardButton;
    std::unique_ptr<juce::ComboBox> ampComboBox;
    std::unique_ptr<juce::ComboBox> presetComboBox;
    std::unique_ptr<juce::Label> ampLabel;
    std::unique_ptr<juce::Label> presetLabel;
    std::unique_ptr<juce::TextButton> saveButton;
    std::unique_ptr<juce::TextButton> deleteButton;
    std::unique_ptr<juce::TextEditor> presetNameEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpTopBar)
};
