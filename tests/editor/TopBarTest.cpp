/*
 * Tests the amp top bar: its amp and preset lists, saving user presets through a name field that
 * the first save shows and the second confirms, the trimming and cutting of typed names, deletion
 * behind a confirm alert, damaged and unwritable preset files, and how choosing an amp or preset
 * reaches the parameters, the cabinet choice and the host. The fixture opens an editor over a test
 * processor whose first amp offers Clean and Crunch and whose second offers Lead. Stored presets
 * are read back from the amp's properties file, which holds only user presets. Many steps pump the
 * message loop, as list updates and alerts can arrive later.
 */
#include "DefinitionReader.h"
#include "EditorTestSupport.h"

#include <cstdlib>
#include <iterator>
#include <limits>
#include <thread>

using namespace EditorTest;

namespace
{
    struct TopBarTest : ::testing::Test
    {
        std::unique_ptr<TorvoAudioProcessor> processor = makeProcessor();
        OpenEditor editor { *processor };
        // Taken from the editor the fixture opened; tests that close that editor stop using it.
        AmpTopBar& topBar = *editor->mainComponent.ampTopBar;

        // The two boxes differ only in x; moving either in the layout breaks its lookup here.
        juce::ComboBox& ampBox()    { return *findChildAt<juce::ComboBox> (topBar, { 20, 32, 200, 39 }); }
        juce::ComboBox& presetBox() { return *findChildAt<juce::ComboBox> (topBar, { 252, 32, 200, 39 }); }
        juce::TextEditor& nameField() { return *findChild<juce::TextEditor> (topBar); }
        juce::TextButton& button (const char* text) { return *findTextButton (topBar, text); }

        // Read through the collection on each call, as one test replaces the first amp.
        SoundSettings& ampA() { return *processor->getAmpCollection().amps[0]; }
        SoundSettings& ampB() { return *processor->getAmpCollection().amps[1]; }

        void press (int keyCode)
        {
            // The key goes straight to the field; the pump then lets anything it posted run.
            nameField().keyPressed (juce::KeyPress (keyCode));
            pump();
        }

        // The names stored in an amp's user-preset file.
        juce::StringArray storedPresetNames (SoundSettings& amp)
        {
            juce::StringArray names;
            // Opened with the amp's own options, so it reads the same file the top bar writes.
            juce::PropertiesFile file (amp.options);

            // A missing or unparsable Presets value leaves the list empty; each child element is
            // one preset, in stored order.
            if (auto xml = juce::parseXML (file.getValue ("Presets")))
                for (auto* preset : xml->getChildIterator())
                    names.add (preset->getStringAttribute ("name"));

            return names;
        }

        juce::StringArray listedPresets()
        {
            juce::StringArray names;
            // Item texts in box order: factory presets first, then user presets in save order.
            for (int i = 0; i < presetBox().getNumItems(); ++i)
                names.add (presetBox().getItemText (i));
            return names;
        }
    };
}

TEST_F (TopBarTest, ListsShowTheCurrentAmpAndPreset)
{
    EXPECT_EQ (ampBox().getNumItems(), 2);
    EXPECT_EQ (ampBox().getText(), "Test Amp A");
    EXPECT_EQ (listedPresets(), juce::StringArray ({ "Clean", "Crunch" }));
    EXPECT_EQ (presetBox().getText(), "Clean");

    // Labels are found by their text, so a change in wording fails these lookups.
    auto* ampLabel = findChild<juce::Label> (topBar, [] (juce::Label& l) { return l.getText() == "AMP"; });
    auto* presetLabel = findChild<juce::Label> (topBar, [] (juce::Label& l) { return l.getText() == "PRESET\n"; });
    ASSERT_NE (ampLabel, nullptr);
    ASSERT_NE (presetLabel, nullptr);
    EXPECT_FLOAT_EQ (ampLabel->getFont().getHeight(), 15.0f);
    EXPECT_EQ (ampLabel->findColour (juce::Label::textColourId).getARGB(), 0xfff2f2f2u);
}

TEST_F (TopBarTest, ListsOfATopBarWithoutProcessorStayEmpty)
{
    // Built without a processor: lists stay empty, save only toggles the field and delete raises
    // no alert.
    AmpTopBar lone;
    lone.refreshAmpList();
    lone.refreshPresetList();

    auto* box = findChild<juce::ComboBox> (lone);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getNumItems(), 0);
    EXPECT_EQ (box->getSelectedId(), 0);

    // Saving shows the field, the second click hides it again and stores nothing.
    lone.saveUserPreset();
    EXPECT_TRUE (findChild<juce::TextEditor> (lone)->isVisible());
    lone.saveUserPreset();
    EXPECT_FALSE (findChild<juce::TextEditor> (lone)->isVisible());
    lone.deleteUserPreset();
    // Pumped first, so an alert posted by the delete would have appeared.
    pump();
    EXPECT_EQ (currentAlert(), nullptr);
}

TEST_F (TopBarTest, SaveShowsTheFieldThenSavesUntitled)
{
    const auto presetsBefore = ampA().presets.size();

    // The first press only shows the field; nothing is saved yet.
    topBar.buttonClicked (&button ("SAVE"));
    EXPECT_TRUE (nameField().isVisible());
    EXPECT_EQ (nameField().getTextToShowWhenEmpty(), "Name Your Preset");
    EXPECT_EQ (ampA().presets.size(), presetsBefore);

    setValue (*processor, "drive", 0.37f);
    // The second press with an empty field saves under Untitled, with the parameter state as it is
    // now, drive at 0.37.
    topBar.buttonClicked (&button ("SAVE"));

    ASSERT_EQ (ampA().presets.size(), presetsBefore + 1);
    const auto& saved = *ampA().presets.back();
    EXPECT_EQ (saved.name, "Untitled");
    EXPECT_TRUE (saved.isUserPreset);
    ASSERT_NE (saved.state, nullptr);
    EXPECT_EQ (saved.state->getTagName(), parameterStateType);
    auto* drive = saved.state->getChildByAttribute ("id", "drive");
    ASSERT_NE (drive, nullptr);
    EXPECT_NEAR (drive->getDoubleAttribute ("value"), 0.37, 1.0e-6);

    // The new preset follows the two factory ones, so with presetsBefore at 2 its index is 2.
    EXPECT_EQ (ampA().currentPreset, (int) presetsBefore);
    EXPECT_EQ (presetBox().getText(), "Untitled");
    // The file holds user presets only, so Untitled is its one entry.
    EXPECT_EQ (storedPresetNames (ampA()), juce::StringArray ({ "Untitled" }));
    EXPECT_FALSE (nameField().isVisible());
    EXPECT_TRUE (nameField().isEmpty());
}

TEST_F (TopBarTest, APresetSavedWhileAValueIsNotANumberStoresTheDefault)
{
    // As a host sets a value: to the parameter, then its listeners.
    auto* drive = processor->getValueTreeState().getParameter ("drive");
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    drive->setValue (nan);
    drive->sendValueChangedMessageToListeners (nan);

    // Show, then save with an empty name.
    topBar.saveUserPreset();
    topBar.saveUserPreset();

    // A fresh amp sharing the options reads only what was stored in the file.
    auto reloaded = std::make_shared<SoundSettings>();
    reloaded->options = ampA().options;
    readUserPresets (*reloaded);
    ASSERT_EQ (reloaded->presets.size(), 1u);
    ASSERT_NE (reloaded->presets[0]->state, nullptr);
    const auto* entry = reloaded->presets[0]->state->getChildByAttribute ("id", "drive");
    ASSERT_NE (entry, nullptr);
    const auto text = entry->getStringAttribute ("value");
    // The stored text is parsed as a number; the test expects 0.5 in place of the not-a-number
    // value.
    EXPECT_FLOAT_EQ ((float) std::strtod (text.toRawUTF8(), nullptr), 0.5f) << text;

    // Chosen again, it sets the default.
    setValue (*processor, "drive", 0.9f);
    // Index 0 is chosen first so that choosing the saved preset is a change and applies it.
    presetBox().setSelectedItemIndex (0, juce::sendNotificationSync);
    presetBox().setSelectedItemIndex ((int) ampA().presets.size() - 1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->getValueTreeState().getRawParameterValue ("drive")->load(), 0.5f);
}

TEST_F (TopBarTest, NewPresetRecallsTheCabinetItWasSavedWith)
{
    // The last custom file stays known while a factory cabinet is chosen.
    const juce::String lastFile = writeWav (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                                .getChildFile ("Music/IRs/cab.wav"), 48000.0, 1, 24).getFullPathName();
    // Factory cabinet index, whether the custom file is in use, and whether the cabinet is on; the
    // four rows cover each pairing of custom and on.
    const struct { int factory; bool custom; bool on; } cases[] = {
        { 2, false, false }, { 3, false, true }, { 1, true, true }, { 0, true, false },
    };

    auto& selection = processor->getAmpCollection();

    for (const auto& c : cases)
    {
        selection.selectedFactoryIr = c.factory;
        selection.customIrInUse = c.custom;
        selection.cabIrOn = c.on;
        // Set even when no custom file is in use, as the top comment says it stays known.
        selection.customIrFilename = lastFile;
        topBar.saveUserPreset();
        topBar.saveUserPreset();
        // The preset just saved is current, so its index is taken here for the return trip.
        const auto saved = ampA().currentPreset;

        // Away to a factory preset with its own cabinet, then back.
        presetBox().setSelectedItemIndex (0, juce::sendNotificationSync);
        // Index 0 is a factory preset with its own cabinet, so the selection really changes before
        // coming back.
        ASSERT_EQ (ampA().currentPreset, 0);
        presetBox().setSelectedItemIndex (saved, juce::sendNotificationSync);

        EXPECT_EQ (selection.selectedFactoryIr, c.factory) << saved;
        EXPECT_EQ (selection.customIrInUse, c.custom) << saved;
        EXPECT_EQ (selection.cabIrOn.load(), c.on) << saved;
        // The file name survives every case, including the factory ones.
        EXPECT_EQ (selection.customIrFilename, lastFile) << saved;
    }

    // The next session reads the same choices from the file.
    auto reloaded = std::make_shared<SoundSettings>();
    reloaded->options = ampA().options;
    readUserPresets (*reloaded);
    // One stored preset per case, read back in save order.
    ASSERT_EQ (reloaded->presets.size(), std::size (cases));

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& preset = *reloaded->presets[i];
        EXPECT_EQ (preset.factoryCabIrIndex, cases[i].factory) << i;
        EXPECT_EQ (preset.cabInUse, cases[i].on) << i;
        // The file name is stored only for presets saved with the custom file in use; otherwise it
        // reads back empty.
        EXPECT_EQ (preset.customIRFileName, cases[i].custom ? lastFile : juce::String()) << i;
    }
}

TEST_F (TopBarTest, ReturnSavesTheTypedNameAndEscapeCancels)
{
    topBar.saveUserPreset();
    nameField().setText ("My Tone ");
    // Return confirms; the trailing blank in the typed name is trimmed off.
    press (juce::KeyPress::returnKey);

    EXPECT_EQ (ampA().presets.back()->name, "My Tone");
    EXPECT_FALSE (nameField().isVisible());
    EXPECT_TRUE (nameField().isEmpty());

    const auto count = ampA().presets.size();
    topBar.saveUserPreset();
    nameField().setText ("Not this one");
    // Escape closes the field and empties it without saving.
    press (juce::KeyPress::escapeKey);

    EXPECT_EQ (ampA().presets.size(), count);
    EXPECT_FALSE (nameField().isVisible());
    EXPECT_TRUE (nameField().isEmpty());

    // One name may be used twice.
    for (int i = 0; i < 2; ++i)
    {
        topBar.saveUserPreset();
        nameField().setText ("Twin");
        press (juce::KeyPress::returnKey);
    }

    // Duplicate names are kept as separate presets.
    EXPECT_EQ (listedPresets(), juce::StringArray ({ "Clean", "Crunch", "My Tone", "Twin", "Twin" }));
    EXPECT_EQ (storedPresetNames (ampA()), juce::StringArray ({ "My Tone", "Twin", "Twin" }));
}

TEST_F (TopBarTest, NamesAreTrimmedAndCutToWhatTheBoxShows)
{
    const auto longest = AmpTopBar::maximumPresetNameLength;
    const auto letters = juce::String::repeatedString ("x", 300);
    // With the name cut at longest characters, the last kept one is the blank, which is then
    // trimmed, leaving longest minus one letters.
    const auto cutAtBlank = juce::String::repeatedString ("y", longest - 1) + " tail";

    // An empty saved value marks a case that must store nothing: blanks only. An empty field still
    // saves Untitled.
    const struct { juce::String typed; juce::String saved; } cases[] = {
        { "  My Tone \t", "My Tone" },
        { letters, letters.substring (0, longest) },
        { "   " + letters, letters.substring (0, longest) },
        { cutAtBlank, cutAtBlank.substring (0, longest - 1) },
        { "", "Untitled" },
        { "   ", {} },
    };

    for (const auto& c : cases)
    {
        const auto count = ampA().presets.size();
        topBar.saveUserPreset();
        nameField().setText (c.typed);
        press (juce::KeyPress::returnKey);

        EXPECT_FALSE (nameField().isVisible());
        EXPECT_TRUE (nameField().isEmpty());

        if (c.saved.isEmpty())
        {
            EXPECT_EQ (ampA().presets.size(), count) << c.typed;
            continue;
        }

        ASSERT_EQ (ampA().presets.size(), count + 1) << c.typed;
        EXPECT_EQ (ampA().presets.back()->name, c.saved);
        EXPECT_EQ (presetBox().getText(), c.saved);
        // The file lacks the two factory presets, so the preset at index count in the list is at
        // count minus 2 in the file; the first case has count 2 and file index 0.
        EXPECT_EQ (storedPresetNames (ampA())[(int) (count - 2)], c.saved);
    }

    // Typing or pasting stops at the longest name.
    topBar.saveUserPreset();
    // The field itself refuses text past the limit, so pasting cannot make a longer name.
    nameField().insertTextAtCaret (letters);
    EXPECT_EQ (nameField().getText(), letters.substring (0, longest));
}

TEST_F (TopBarTest, SaveGivesTheNameFieldTheKeyboardFocus)
{
    // Put on the desktop so the editor has a window that can hold real keyboard focus.
    editor->addToDesktop (0);
    editor->setVisible (true);
    // The window has the focus, as it has when the player clicks into it.
    ASSERT_TRUE (pumpUntil ([&]
    {
        auto* peer = editor->getPeer();
        // Focus is grabbed again on each pass until the window reports it, once the top bar is
        // showing.
        if (peer != nullptr && topBar.isShowing())
            peer->grabFocus();
        return peer != nullptr && peer->isFocused();
    }));

    // triggerClick is delivered through the message loop, hence the pumpUntil that follows.
    button ("SAVE").triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return nameField().isVisible(); }));
    EXPECT_TRUE (nameField().hasKeyboardFocus (false));

    // Keys go to the field without a click into it.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_EQ (focused, &nameField());
    for (auto key : juce::String ("Solo"))
        focused->keyPressed (juce::KeyPress ((int) key, 0, key));
    EXPECT_EQ (nameField().getText(), "Solo");
    focused->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pump();

    EXPECT_EQ (ampA().presets.back()->name, "Solo");
    EXPECT_FALSE (nameField().isVisible());
    editor->removeFromDesktop();
}

TEST_F (TopBarTest, ADamagedPresetFileIsKeptAndToldOnce)
{
    // A file cut inside its second preset: the first one is still there.
    const auto file = ampA().options.getDefaultFile();
    ampA().presets.push_back (makePreset (*processor, "Kept", { { "drive", 0.4f } }));
    ampA().presets.push_back (makePreset (*processor, "Cut", { { "drive", 0.6f } }));
    for (size_t i = 2; i < 4; ++i)
        ampA().presets[i]->isUserPreset = true;
    ASSERT_TRUE (ampA().saveUserPresets());
    const auto whole = file.loadFileAsString();
    const auto damaged = whole.substring (0, whole.lastIndexOf ("<PARAM"));
    ASSERT_TRUE (file.replaceWithText (damaged));

    // A new amp with the factory presets reads the damaged file, keeps Kept and drops Cut, and
    // takes the first amp's place.
    auto amp = std::make_shared<SoundSettings>();
    amp->name = "Test Amp A";
    amp->options = ampA().options;
    amp->presets = { ampA().presets[0], ampA().presets[1] };
    readUserPresets (*amp);
    processor->getAmpCollection().amps[0] = amp;
    topBar.refreshPresetList();
    EXPECT_EQ (listedPresets(), juce::StringArray ({ "Clean", "Crunch", "Kept" }));

    topBar.saveUserPreset();
    nameField().setText ("New");
    // Writing over the damaged file first keeps a copy beside it under the .damaged suffix and
    // raises one alert naming the amp and the copy's path.
    topBar.saveUserPreset();

    const auto backup = file.getSiblingFile (file.getFileName() + ".damaged");
    const auto alert = takeAlert();
    EXPECT_EQ (alert.title, "Damaged preset file kept");
    EXPECT_TRUE (alert.description.contains ("Test Amp A"));
    EXPECT_TRUE (alert.description.contains (backup.getFullPathName()));
    EXPECT_EQ (backup.loadFileAsString(), damaged);
    EXPECT_EQ (storedPresetNames (*amp), juce::StringArray ({ "Kept", "New" }));

    // The new file is sound: the next save tells nothing.
    topBar.saveUserPreset();
    topBar.saveUserPreset();
    pump (10);
    EXPECT_EQ (currentAlert(), nullptr);
    EXPECT_EQ (storedPresetNames (*amp), juce::StringArray ({ "Kept", "New", "Untitled" }));
    EXPECT_FALSE (file.getSiblingFile (file.getFileName() + ".damaged-2").exists());
}

TEST_F (TopBarTest, DeletingAFactoryPresetDoesNothing)
{
    // The current preset is the factory preset Clean, which the button leaves alone without
    // asking.
    topBar.buttonClicked (&button ("DELETE"));
    pump();

    EXPECT_EQ (currentAlert(), nullptr);
    EXPECT_EQ (ampA().presets.size(), 2u);
    EXPECT_EQ (presetBox().getText(), "Clean");
}

TEST_F (TopBarTest, DeletingAUserPresetAsksFirst)
{
    // Two save pairs add Keeper and then Doomed, which ends as the current preset.
    topBar.saveUserPreset();
    nameField().setText ("Keeper");
    topBar.saveUserPreset();
    topBar.saveUserPreset();
    nameField().setText ("Doomed");
    topBar.saveUserPreset();
    // Changed after both saves, so no preset holds this value.
    setValue (*processor, "bass", 0.91f);

    topBar.buttonClicked (&button ("DELETE"));
    ASSERT_TRUE (pumpUntil ([] { return currentAlert() != nullptr; }));
    EXPECT_EQ (currentAlert()->getName(), "Are you sure?");
    EXPECT_TRUE (currentAlert()->getDescription().endsWith ("Do you want to delete Doomed preset?"));

    // No leaves the list as it was.
    clickAlertButton ("No");
    EXPECT_EQ (listedPresets(), juce::StringArray ({ "Clean", "Crunch", "Keeper", "Doomed" }));

    topBar.buttonClicked (&button ("DELETE"));
    // Yes removes Doomed and selects index 0, Clean, without applying Clean's values.
    clickAlertButton ("Yes");

    EXPECT_EQ (listedPresets(), juce::StringArray ({ "Clean", "Crunch", "Keeper" }));
    EXPECT_EQ (ampA().currentPreset, 0);
    EXPECT_EQ (presetBox().getText(), "Clean");
    EXPECT_EQ (storedPresetNames (ampA()), juce::StringArray ({ "Keeper" }));
    // The parameters keep the deleted preset's values.
    EXPECT_NEAR (valueOf (*processor, "bass"), 0.91f, 1.0e-6f);
}

TEST_F (TopBarTest, AnswerAfterThePanelClosedChangesNothing)
{
    topBar.saveUserPreset();
    topBar.saveUserPreset();
    ASSERT_EQ (ampA().presets.size(), 3u);

    topBar.deleteUserPreset();
    ASSERT_TRUE (pumpUntil ([] { return currentAlert() != nullptr; }));

    // The editor is closed while the alert is open; answering Yes afterwards must delete nothing.
    editor.editor.reset();
    clickAlertButton ("Yes");

    EXPECT_EQ (ampA().presets.size(), 3u);
}

TEST_F (TopBarTest, ChoosingAnAmpAppliesItsPresetAndRepaints)
{
    // Set before the amp changes, to show they are not taken from the new preset.
    setValue (*processor, "input", 0.65f);
    setValue (*processor, "output", 0.35f);
    // backgroundA and backgroundB are the expected colours at this point for each amp.
    EXPECT_EQ (pixelOf (*editor, 100, 350), backgroundA);

    // Sent synchronously, so the change handler runs inside this call.
    ampBox().setSelectedItemIndex (1, juce::sendNotificationSync);
    pump();

    EXPECT_EQ (processor->getAmpCollection().currentAmpIndex.load(), 1);
    EXPECT_NEAR (valueOf (*processor, "drive"), 0.9f, 1.0e-6f);
    // Input and output follow the player, not the preset.
    EXPECT_NEAR (valueOf (*processor, "input"), 0.65f, 1.0e-6f);
    EXPECT_NEAR (valueOf (*processor, "output"), 0.35f, 1.0e-6f);
    // The preset's cabinet choice comes with it.
    EXPECT_FALSE (processor->getAmpCollection().cabIrOn.load());
    EXPECT_EQ (processor->getAmpCollection().selectedFactoryIr, 2);

    EXPECT_EQ (ampBox().getText(), "Test Amp B");
    EXPECT_EQ (listedPresets(), juce::StringArray ({ "Lead" }));
    EXPECT_EQ (presetBox().getText(), "Lead");
    EXPECT_EQ (pixelOf (*editor, 100, 350), backgroundB);
}

TEST_F (TopBarTest, ChoosingAPresetAppliesIt)
{
    presetBox().setSelectedItemIndex (1, juce::sendNotificationSync);
    pump();

    EXPECT_EQ (ampA().currentPreset, 1);
    EXPECT_NEAR (valueOf (*processor, "drive"), 0.8f, 1.0e-6f);
    EXPECT_NEAR (valueOf (*processor, "bass"), 0.6f, 1.0e-6f);
    EXPECT_EQ (presetBox().getText(), "Crunch");
    // The processor's program name follows the chosen preset.
    EXPECT_EQ (processor->getProgramName (0), "Crunch");
}

TEST_F (TopBarTest, ChoosingAPresetTellsTheHostEveryValueTheEngineUses)
{
    // What a host wrapper hears: the last value told for each parameter.
    struct Host : juce::AudioProcessorListener
    {
        explicit Host (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~Host() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { heard[index] = value; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::AudioProcessor& processor;
        std::map<int, float> heard;
    } host (*processor);

    // A host gave a switch a value between its positions and a knob one off the grid, and
    // keeps them as it gave them.
    auto& state = processor->getValueTreeState();
    // Both values go through the host notification, so the engine and host start from them.
    state.getParameter ("effects_dly_on")->setValueNotifyingHost (0.156908f);
    state.getParameter ("effects_reverb_tone")->setValueNotifyingHost (0.337f);
    // Cleared so only what choosing the preset tells the host is counted.
    host.heard.clear();

    presetBox().setSelectedItemIndex (1, juce::sendNotificationSync);
    pump();

    for (auto* parameter : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        // The value the engine uses is the raw tree value in 0 to 1 form; the parameter and the
        // host's last value must both equal it for every parameter, including those the preset may
        // not list.
        const auto used = ranged->convertTo0to1 (*state.getRawParameterValue (ranged->paramID));
        EXPECT_EQ (ranged->getValue(), used) << ranged->paramID;
        ASSERT_EQ (host.heard.count (ranged->getParameterIndex()), 1u) << ranged->paramID;
        EXPECT_EQ (host.heard[ranged->getParameterIndex()], used) << ranged->paramID;
    }
}

TEST_F (TopBarTest, StateRestoredOnAnotherThreadRefreshesOnTheMessageThread)
{
    // Amp B gets a second preset that is made current and captured in the state, then the
    // selection goes back to amp A, so restoring the state is a change.
    ampB().presets.push_back (makePreset (*processor, "Second", {}));
    processor->getAmpCollection().currentAmpIndex = 1;
    ampB().currentPreset = 1;
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    processor->getAmpCollection().currentAmpIndex = 0;
    ampB().currentPreset = 0;

    // Joined before pumping, so the restore is finished before the message loop refreshes the
    // lists.
    std::thread host ([&] { processor->setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();

    EXPECT_TRUE (pumpUntil ([&] { return ampBox().getText() == "Test Amp B"; }));
    EXPECT_EQ (presetBox().getText(), "Second");
}

TEST_F (TopBarTest, PedalboardButtonTogglesThePedalboard)
{
    auto& board = editor->mainComponent.getEffectsBar();
    auto& pedalboardButton = button ("PEDALBOARD");
    // Bounds in top bar coordinates; the text is checked after two clicks to show it does not
    // change.
    EXPECT_EQ (pedalboardButton.getBounds(), juce::Rectangle<int> (742, 32, 200, 39));
    ASSERT_FALSE (board.isVisible());

    pedalboardButton.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return board.isVisible(); }));
    pedalboardButton.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return ! board.isVisible(); }));
    EXPECT_EQ (pedalboardButton.getButtonText(), "PEDALBOARD");
}

TEST_F (TopBarTest, AFailedPresetWriteIsShown)
{
    // A folder that cannot be made: its parent is a file.
    auto blocker = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    ampA().options.folderName = blocker.getChildFile ("presets").getFullPathName();

    topBar.saveUserPreset();
    // Show, then save; the write fails and one alert names the amp.
    topBar.saveUserPreset();

    const auto alert = takeAlert();
    EXPECT_EQ (alert.title, "Presets not saved");
    EXPECT_TRUE (alert.description.contains ("Test Amp A"));
    // The preset stays in the list for this session.
    EXPECT_EQ (presetBox().getText(), "Untitled");
}
