/*
 * Tests the editor's cabinet chooser by way of the processor's AmpCollection. Each fixture makes a
 * processor, opens its editor, and finds the chooser among the editor's children. Tests then set
 * selection fields directly, or drive the chooser through handleMenuResult and loadCustomIrFile,
 * or apply presets and restored states through the processor. They check the menu it builds, the
 * selection left behind, the alerts raised (read with takeAlert or currentAlert after pump), the
 * remembered last file in the shared settings file, and that repaints follow every kind of change.
 * Test WAV files are written under the home directory.
 */
#include "EditorTestSupport.h"
#include "MultiIrComponent.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <thread>
#include <unistd.h>

using namespace EditorTest;

namespace
{
    // One menu entry reduced to the fields the tests compare.
    struct Item
    {
        int id;
        juce::String text;
        bool ticked;

        // Equality lets whole menus be compared with a single EXPECT_EQ.
        bool operator== (const Item& other) const { return id == other.id && text == other.text && ticked == other.ticked; }
    };

    // Lets gtest print both menus readably when they differ.
    std::ostream& operator<< (std::ostream& os, const Item& item)
    {
        return os << "{" << item.id << " '" << item.text << "' " << (item.ticked ? "ticked" : "-") << "}";
    }

    // The menu as a list; a separator is id 0.
    std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // Each non-separator entry must be enabled; a disabled one fails the test but is still
            // listed, so the menu comparison also reports it.
            EXPECT_TRUE (item.isSeparator || item.isEnabled);
            items.push_back (item.isSeparator ? Item { 0, {}, false } : Item { item.itemID, item.text, item.isTicked });
        }

        return items;
    }

    juce::File home()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }

    // A WAV whose header promises more samples than the file holds.
    juce::File writeCutShortWav (const juce::File& file)
    {
        writeWav (file, 48000.0, 1, 24, false, 4800);
        // Opens the written file, moves to half its size and truncates there, so the header's
        // sample count exceeds the data left behind.
        juce::FileOutputStream out (file);
        out.setPosition (file.getSize() / 2);
        out.truncate();
        return file;
    }

    // Members are initialised in declaration order: the editor needs the processor, and the
    // chooser reference is found inside the editor, so this order must be kept.
    struct CabinetChooserTest : ::testing::Test
    {
        std::unique_ptr<TorvoAudioProcessor> processor = makeProcessor();
        OpenEditor editor { *processor };
        MultiIrComponent& chooser = *findChild<MultiIrComponent> (*editor);
        AmpCollection& selection = processor->getAmpCollection();

        // Factory entries use id index + 1, which leaves id 0 for separators and a dismissed menu.
        // A tickedIndex of -1 ticks none; 1 ticks the entry with id 2.
        std::vector<Item> factoryItems (int tickedIndex)
        {
            std::vector<Item> items;
            for (size_t i = 0; i < selection.factoryIrs.size(); ++i)
                items.push_back ({ (int) i + 1, selection.factoryIrs[i]->displayName, (int) i == tickedIndex });
            return items;
        }
    };
}

// Fixed pixel layout: a 60 by 60 chooser at (853, 46) inside the 1280 by 140 amp bar at y = 418.
TEST_F (CabinetChooserTest, SitsOnTheAmpBar)
{
    EXPECT_EQ (chooser.getBounds(), juce::Rectangle<int> (853, 46, 60, 60));
    EXPECT_EQ (chooser.getParentComponent()->getBounds(), juce::Rectangle<int> (0, 418, 1280, 140));
}

// tickedFactory is an index into factoryIrs, not a menu id. While the cabinet is bypassed no
// factory or custom entry is ticked, only BYPASS CAB.
TEST_F (CabinetChooserTest, MenuItemsAndTicksFollowTheChoice)
{
    struct Case
    {
        const char* what;
        int selectedFactoryIr;
        bool customIrInUse;
        bool cabIrOn;
        juce::String customIrFilename;
        int tickedFactory;      // -1: none
        bool customTicked;
        bool bypassTicked;
    };

    const juce::String custom = "/home/player/Music/IRs/my cab.wav";

    const Case cases[] {
        { "factory cabinet", 1, false, true, {}, 1, false, false },
        { "bypassed factory", 1, false, false, {}, -1, false, true },
        { "custom file", 0, true, true, custom, -1, true, false },
        { "bypassed custom", 0, true, false, custom, -1, false, true },
        { "factory after custom", 3, false, true, custom, 3, false, false },
    };

    for (const auto& c : cases)
    {
        selection.selectedFactoryIr = c.selectedFactoryIr;
        selection.customIrInUse = c.customIrInUse;
        selection.cabIrOn = c.cabIrOn;
        selection.customIrFilename = c.customIrFilename;

        // Expected layout: factory entries, separator, the remembered custom file (shown by its
        // file name only, present whenever a filename is set, even when unused), Load Custom IR,
        // separator, BYPASS CAB.
        auto expected = factoryItems (c.tickedFactory);
        expected.push_back ({ 0, {}, false });
        if (c.customIrFilename.isNotEmpty())
            expected.push_back ({ MultiIrComponent::customIrItem, "my cab.wav", c.customTicked });
        expected.push_back ({ MultiIrComponent::loadCustomIrItem, "Load Custom IR", false });
        expected.push_back ({ 0, {}, false });
        expected.push_back ({ MultiIrComponent::bypassCabItem, "BYPASS CAB", c.bypassTicked });

        EXPECT_EQ (itemsOf (chooser.createMenu()), expected) << c.what;
    }
}

TEST_F (CabinetChooserTest, ChoicesChangeTheSelection)
{
    // Menu id 3 is factory index 2, since ids are index + 1; choosing it turns the cabinet on and
    // drops any custom file.
    chooser.handleMenuResult (3);
    EXPECT_EQ (selection.selectedFactoryIr, 2);
    EXPECT_TRUE (selection.cabIrOn.load());
    EXPECT_FALSE (selection.customIrInUse);

    // Bypass only turns the cabinet off; the chosen factory index is kept.
    chooser.handleMenuResult (MultiIrComponent::bypassCabItem);
    EXPECT_FALSE (selection.cabIrOn.load());
    EXPECT_EQ (selection.selectedFactoryIr, 2);

    // The factory entry chosen before brings the cabinet back.
    chooser.handleMenuResult (3);
    EXPECT_TRUE (selection.cabIrOn.load());
    EXPECT_EQ (selection.selectedFactoryIr, 2);

    // A custom file chosen earlier comes back without a file dialog.
    const auto custom = writeWav (home().getChildFile ("Music/cab.wav"), 48000.0, 1, 24).getFullPathName();
    selection.customIrFilename = custom;
    chooser.handleMenuResult (MultiIrComponent::bypassCabItem);
    // The custom entry reuses customIrFilename, so no file dialog opens.
    chooser.handleMenuResult (MultiIrComponent::customIrItem);
    EXPECT_TRUE (selection.customIrInUse);
    EXPECT_TRUE (selection.cabIrOn.load());
    EXPECT_EQ (selection.customIrFilename, custom);

    // Dismissing the menu changes nothing.
    chooser.handleMenuResult (0);
    EXPECT_TRUE (selection.customIrInUse);
    EXPECT_TRUE (selection.cabIrOn.load());
}

TEST_F (CabinetChooserTest, SwitchImageFollowsTheCabinet)
{
    // The two states draw differently, whatever the images look like.
    selection.cabIrOn = true;
    const auto on = chooser.createComponentSnapshot (chooser.getLocalBounds());
    selection.cabIrOn = false;
    const auto off = chooser.createComponentSnapshot (chooser.getLocalBounds());

    bool differs = false;
    // 60 by 60 matches the chooser's size; both loops stop at the first differing pixel.
    for (int y = 0; y < 60 && ! differs; ++y)
        for (int x = 0; x < 60 && ! differs; ++x)
            differs = on.getPixelAt (x, y) != off.getPixelAt (x, y);

    EXPECT_TRUE (differs);
}

TEST_F (CabinetChooserTest, CustomFileChecks)
{
    using Result = MultiIrComponent::CustomIrResult;
    const auto music = home().getChildFile ("Music").getChildFile ("IRs");

    struct Case
    {
        const char* what;
        juce::File file;
        Result expected;
    };

    // Accepted files here are WAV, 16 or 24 bit, 44.1, 48 or 96 kHz, mono or stereo, under a Music
    // folder. A path with a folder named "Music Library" is still accepted; a lower-case "music"
    // folder is refused for its location.
    const Case cases[] {
        { "32-bit float", writeWav (music.getChildFile ("float.wav"), 48000.0, 1, 32), Result::unsupportedFormat },
        { "22050 Hz", writeWav (music.getChildFile ("low.wav"), 22050.0, 1, 16), Result::unsupportedFormat },
        { "AIFF named .wav", writeWav (music.getChildFile ("aiff.wav"), 48000.0, 1, 24, true), Result::unsupportedFormat },
        { "missing file", music.getChildFile ("nothing here.wav"), Result::unsupportedFormat },
        { "header without samples", writeWav (music.getChildFile ("empty.wav"), 48000.0, 1, 24, false, 0), Result::unsupportedFormat },
        { "cut short", writeCutShortWav (music.getChildFile ("cut.wav")), Result::unsupportedFormat },
        { "stereo 24-bit 48000 Hz", writeWav (music.getChildFile ("stereo.wav"), 48000.0, 2, 24), Result::accepted },
        { "mono 16-bit 44100 Hz", writeWav (music.getChildFile ("mono.wav"), 44100.0, 1, 16), Result::accepted },
        { "mono 24-bit 96000 Hz", writeWav (music.getChildFile ("high.wav"), 96000.0, 1, 24), Result::accepted },
        { "Music in a folder name", writeWav (home().getChildFile ("Volumes/Music Library/cab.wav"), 48000.0, 1, 24), Result::accepted },
        { "Desktop", writeWav (home().getChildFile ("Desktop/cab.wav"), 48000.0, 1, 24), Result::unsupportedLocation },
        { "lower-case music", writeWav (home().getChildFile ("music/cab.wav"), 48000.0, 1, 24), Result::unsupportedLocation },
    };

    auto garbage = music.getChildFile ("garbage.wav");
    // A file that starts with "RIFF" but holds nothing else must be refused as a format.
    ASSERT_TRUE (garbage.replaceWithText ("RIFF but nothing else"));

    std::vector<Case> all (std::begin (cases), std::end (cases));
    all.push_back ({ "not audio", garbage, Result::unsupportedFormat });

    // Permissions do not hold back the superuser.
    if (geteuid() != 0)
    {
        auto locked = writeWav (music.getChildFile ("locked.wav"), 48000.0, 1, 24);
        locked.setReadOnly (true);
        // Clears every permission bit so the file cannot be opened for reading.
        ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
        all.push_back ({ "unreadable", locked, Result::unsupportedFormat });
    }

    for (const auto& c : all)
    {
        // Each case starts from the same known selection, so a refusal can be checked as no change
        // at all.
        selection.customIrFilename = "/home/player/Music/before.wav";
        selection.customIrInUse = false;
        selection.cabIrOn = false;

        EXPECT_EQ (chooser.loadCustomIrFile (c.file), c.expected) << c.what;

        if (c.expected == Result::accepted)
        {
            EXPECT_EQ (selection.customIrFilename, c.file.getFullPathName()) << c.what;
            EXPECT_TRUE (selection.customIrInUse) << c.what;
            EXPECT_TRUE (selection.cabIrOn.load()) << c.what;
            // Lets any posted alert appear before checking that none was raised.
            pump();
            EXPECT_EQ (currentAlert(), nullptr) << c.what;
            continue;
        }

        // A refused file leaves the selection alone.
        EXPECT_EQ (selection.customIrFilename, "/home/player/Music/before.wav") << c.what;
        EXPECT_FALSE (selection.customIrInUse) << c.what;
        EXPECT_FALSE (selection.cabIrOn.load()) << c.what;

        // Every refused file must have raised an alert, whose title names the cause.
        const auto alert = takeAlert();

        if (c.expected == Result::unsupportedLocation)
        {
            // Titles are compared character for character with what the chooser shows.
            EXPECT_EQ (alert.title, "Unupported File Location") << c.what;
            EXPECT_TRUE (alert.description.contains ("Music folder or its subfolders\n\nSuch as: "
                                                     "/Users/yourUserName/Music/IRs/my_awesome_cab.wav")) << c.what;
        }
        else
        {
            EXPECT_EQ (alert.title, "Not supported file format") << c.what;
            EXPECT_TRUE (alert.description.endsWith ("Supported file format: Wav file, 16/24 bits, 44.1khz, 48khz, 96khz."))
                << c.what;
        }
    }
}

TEST_F (CabinetChooserTest, LastFileSharesTheShellSettingsFile)
{
    // The chooser and the shell both use ~/.config/Torvo - Vintor Q.settings.
    const auto settingsFile = home().getChildFile (".config").getChildFile ("Torvo - Vintor Q.settings");

    // The chooser's settings are read first; the shell writes its keys afterwards.
    auto* settings = chooser.getSettings().getUserSettings();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getFile(), settingsFile);

    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Torvo - Vintor Q";
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        // A separate PropertiesFile with the shell's options writes its own key, so the test can
        // show that the chooser's later save keeps it.
        juce::PropertiesFile shell (options);
        shell.setValue ("audioSetup", "<DEVICESETUP/>");
        ASSERT_TRUE (shell.saveIfNeeded());
        ASSERT_EQ (shell.getFile(), settingsFile);
    }

    // A refused location is not remembered; a refused format is.
    const auto desktop = writeWav (home().getChildFile ("Desktop/cab.wav"), 48000.0, 1, 24);
    // A Desktop file is refused for its location, and that refusal must not be stored as the last
    // file.
    chooser.loadCustomIrFile (desktop);
    takeAlert();
    EXPECT_FALSE (settings->containsKey ("torvoLastIRFile"));

    const auto floatFile = writeWav (home().getChildFile ("Music/float.wav"), 48000.0, 1, 32);
    // A 32-bit float file in Music is refused as a format but is still stored as the last file.
    chooser.loadCustomIrFile (floatFile);
    takeAlert();
    EXPECT_EQ (settings->getValue ("torvoLastIRFile"), floatFile.getFullPathName());

    ASSERT_TRUE (settings->saveIfNeeded());
    juce::PropertiesFile::Options options;
    options.applicationName = "Torvo - Vintor Q";
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    // Reading the file again from disk shows that both keys were saved together.
    const juce::PropertiesFile reread (options);
    EXPECT_EQ (reread.getValue ("torvoLastIRFile"), floatFile.getFullPathName());
    EXPECT_EQ (reread.getValue ("audioSetup"), "<DEVICESETUP/>");
}

namespace
{
    // Builds a state blob in the form setStateInformation reads: a TorvoV100 root with a CabIR
    // child whose flags are stored as 0 or 1.
    juce::MemoryBlock cabinetState (int factoryIndex, bool custom, bool on, const juce::String& file)
    {
        juce::XmlElement xml ("TorvoV100");
        auto* cab = xml.createNewChildElement ("CabIR");
        cab->setAttribute ("selectedFactoryIr", factoryIndex);
        cab->setAttribute ("customIrInUse", custom ? 1 : 0);
        cab->setAttribute ("cabIrOn", on ? 1 : 0);
        cab->setAttribute ("customIrFilename", file);

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    void restore (TorvoAudioProcessor& processor, const juce::MemoryBlock& state)
    {
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }

    // Stands in for the chooser's painting: records what each real paint showed and on which thread.
    struct PaintRecorder : juce::CachedComponentImage
    {
        PaintRecorder (MultiIrComponent& c, const AmpCollection& s) : chooser (c), selection (s) {}

        // Records the cabinet state and thread at each paint, then draws through the chooser so
        // the window still looks right.
        void paint (juce::Graphics& g) override
        {
            cabOnAtPaint.push_back (selection.cabIrOn.load());
            onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            chooser.paint (g);
        }

        // Returning true tells JUCE the cached image handled the invalidation itself.
        bool invalidateAll() override                          { return true; }
        bool invalidate (const juce::Rectangle<int>&) override { return true; }
        void releaseResources() override                       {}

        MultiIrComponent& chooser;
        const AmpCollection& selection;
        std::vector<bool> cabOnAtPaint;
        // Latches false once any paint runs off the message thread.
        bool onMessageThread = true;
    };
}

TEST_F (CabinetChooserTest, TheCustomEntryChecksItsFileAgain)
{
    const auto file = writeWav (home().getChildFile ("Music/later gone.wav"), 48000.0, 1, 24);
    ASSERT_EQ (chooser.loadCustomIrFile (file), MultiIrComponent::CustomIrResult::accepted);
    // Id 2 is factory index 1, so the custom file stays remembered but not in use.
    chooser.handleMenuResult (2);
    ASSERT_FALSE (selection.customIrInUse.load());

    struct Case { const char* what; std::function<void()> spoil; const char* title; };
    const Case cases[] {
        { "deleted", [&] { file.deleteFile(); }, "File not found" },
        { "emptied", [&] { writeWav (file, 48000.0, 1, 24, false, 0); }, "Not supported file format" },
    };

    for (const auto& c : cases)
    {
        // Each case spoils the remembered file, then picks the custom entry again; the chooser
        // must check the file anew, refuse it, keep factory index 1 and name the cause. The
        // "emptied" case rewrites the file the first case deleted.
        c.spoil();
        chooser.handleMenuResult (MultiIrComponent::customIrItem);

        EXPECT_FALSE (selection.customIrInUse.load()) << c.what;
        EXPECT_EQ (selection.selectedFactoryIr.load(), 1) << c.what;
        EXPECT_EQ (takeAlert().title, c.title) << c.what;
    }
}

TEST_F (CabinetChooserTest, AFileAPresetOrStateNamesThatCannotBeUsedIsToldOnceAndNotTicked)
{
    const auto gone = home().getChildFile ("Music/gone.wav").getFullPathName();
    const auto empty = writeWav (home().getChildFile ("Music/empty.wav"), 48000.0, 1, 24, false, 0).getFullPathName();

    // A preset on the message thread.
    auto& amp = *selection.amps[0];
    amp.presets[1]->customIRFileName = gone;
    amp.presets[1]->factoryCabIrIndex = 2;
    amp.currentPreset = 1;
    // Applying a preset whose custom file is missing must still tick its factory cabinet (index 2)
    // and list the missing file unticked.
    processor->applyCurrentPreset();

    auto expected = factoryItems (2);
    expected.push_back ({ 0, {}, false });
    expected.push_back ({ MultiIrComponent::customIrItem, "gone.wav", false });
    expected.push_back ({ MultiIrComponent::loadCustomIrItem, "Load Custom IR", false });
    expected.push_back ({ 0, {}, false });
    expected.push_back ({ MultiIrComponent::bypassCabItem, "BYPASS CAB", false });
    EXPECT_EQ (itemsOf (chooser.createMenu()), expected);

    const auto alert = takeAlert();
    EXPECT_EQ (alert.title, "File not found");
    EXPECT_TRUE (alert.description.contains (gone));

    // The same preset again is not told twice.
    processor->applyCurrentPreset();
    pump();
    EXPECT_EQ (currentAlert(), nullptr);

    // A state restored on a host thread: told on the message thread.
    std::thread host ([&] { restore (*processor, cabinetState (1, true, true, empty)); });
    host.join();
    EXPECT_EQ (takeAlert().title, "Not supported file format");
    EXPECT_FALSE (selection.customIrInUse.load());
    EXPECT_EQ (selection.selectedFactoryIr.load(), 1);
}

// Without an editor the notice is held; the next editor shows it, and an editor destroyed before
// its message loop runs leaves a later notice waiting.
TEST (CabinetNotice, WaitsForTheEditorAndNeverOutlivesIt)
{
    auto processor = makeProcessor();
    const auto gone = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Music/gone at start.wav");

    // At start-up there is no editor yet: nothing is shown, nothing blocks.
    restore (*processor, cabinetState (0, true, true, gone.getFullPathName()));
    pump();
    EXPECT_EQ (currentAlert(), nullptr);

    {
        OpenEditor editor { *processor };
        const auto alert = takeAlert();
        EXPECT_EQ (alert.title, "File not found");
        EXPECT_TRUE (alert.description.contains (gone.getFullPathName()));
    }

    // An editor gone before its first message loop: its call finds nothing.
    {
        OpenEditor editor { *processor };
    }
    // A new missing file is restored after the short-lived editor is gone, so it has to wait for
    // the next one.
    restore (*processor, cabinetState (0, true, true, gone.getFullPathName() + ".2"));
    pump();
    EXPECT_EQ (currentAlert(), nullptr);

    // Still waiting for the next editor.
    OpenEditor editor { *processor };
    EXPECT_TRUE (takeAlert().description.contains ("gone at start.wav.2"));
}

TEST_F (CabinetChooserTest, TheSwitchRepaintsWhenTheCabinetChoiceChangesByAnyPath)
{
    // The editor goes on the desktop so real paints happen.
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // The component takes ownership of the recorder; it is released by passing nullptr at the end,
    // and the raw pointer must not be used after that.
    auto* recorder = new PaintRecorder (chooser, selection);
    chooser.setCachedComponentImage (recorder);
    editor->repaint();
    // Waits for the first real paint before changing anything.
    ASSERT_TRUE (pumpUntil ([&] { return ! recorder->cabOnAtPaint.empty(); })) << "the window is never painted";
    pump();

    // Pumps until the latest paint shows the expected cabinet state, so each path must both change
    // the state and trigger a repaint.
    const auto paintsShowing = [&] (bool on)
    {
        return pumpUntil ([&] { return ! recorder->cabOnAtPaint.empty() && recorder->cabOnAtPaint.back() == on; });
    };

    // A preset that only turns the cabinet off: no knob moves.
    auto& amp = *selection.amps[0];
    // A preset whose only cabinet effect is switching it off, so no knob change triggers the
    // repaint.
    amp.presets.push_back (makePreset (*processor, "Clean, no cabinet", { { "drive", 0.2f }, { "bass", 0.3f } }, false));
    amp.currentPreset = (int) amp.presets.size() - 1;
    recorder->cabOnAtPaint.clear();
    processor->applyCurrentPreset();
    EXPECT_TRUE (paintsShowing (false)) << "preset";

    // A state restored on a host thread.
    const auto state = cabinetState (1, false, true, {});
    std::thread host ([&] { restore (*processor, state); });
    host.join();
    EXPECT_TRUE (paintsShowing (true)) << "restore";

    // An amp change that applies the other amp's preset (cabinet off).
    selection.currentAmpIndex = 1;
    // Switching to amp 1 applies that amp's preset, which has the cabinet off.
    processor->soundSettingsChanged (false);
    EXPECT_TRUE (paintsShowing (false)) << "amp change";

    // Every recorded paint, including the one after the restore on the host thread, ran on the
    // message thread.
    EXPECT_TRUE (recorder->onMessageThread);
    chooser.setCachedComponentImage (nullptr);
}
