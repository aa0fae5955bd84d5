/*
 * Tests of user presets: how they are saved to and read back from each amp model's file, how they
 * are kept apart from factory presets, and how damaged, truncated or blocked files are handled.
 * Every test runs with an empty user-preset folder, because models of the same name share one
 * file. Models are built with `makeAmp` and `makePreset`, written with `saveUserPresets` and read
 * with `readUserPresets`. The lower-level `UserPresetFile` and `PresetSetting::readFromXml` are
 * also checked directly.
 */
#include "DefinitionReader.h"
#include "TestDefinitions.h"
#include "UserPresetFile.h"

#include <gtest/gtest.h>

namespace
{
    class UserPresets : public ::testing::Test
    {
    protected:
        // Files are removed before and after each test, so no test reads a file that another test
        // left behind.
        void SetUp() override    { removeUserPresetFiles(); }
        void TearDown() override { removeUserPresetFiles(); }

        // An amp model with two factory presets, as the loader leaves it before the user presets.
        static std::shared_ptr<SoundSettings> ampWithFactoryPresets (const juce::String& name)
        {
            auto amp = makeAmp (name);
            amp->presets.push_back (makePreset ("Clean", { { "drive", 0.2 } }));
            amp->presets.push_back (makePreset ("Lead", { { "drive", 0.9 } }));
            return amp;
        }

        // The " (user)" suffix tells a user preset from a factory preset of the same name, for
        // example "Lead" and "Lead (user)".
        static std::vector<juce::String> namesOf (const SoundSettings& amp)
        {
            std::vector<juce::String> names;
            for (const auto& preset : amp.presets)
                names.push_back (preset->name + (preset->isUserPreset ? " (user)" : ""));
            return names;
        }

        static void writePresetFile (const juce::String& modelName, const juce::String& content)
        {
            const auto file = userPresetFile (modelName);
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithText (content));
        }

        // Wraps a Presets element in the PROPERTIES/VALUE layout that saving produces, as checked
        // in the second test.
        static juce::String presetFileWithValue (const juce::String& presetsElement)
        {
            return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"Presets\">" + presetsElement
                 + "</VALUE>\n</PROPERTIES>\n";
        }
    };
}

TEST_F (UserPresets, AModelWithoutFileHasOnlyItsFactoryPresetsAndReadingCreatesNothing)
{
    auto amp = ampWithFactoryPresets ("Plexi");
    readUserPresets (*amp);

    EXPECT_EQ (namesOf (*amp), (std::vector<juce::String> { "Clean", "Lead" }));
    // Reading alone must not create the preset folder.
    EXPECT_FALSE (userPresetFile ("Plexi").getParentDirectory().exists());
}

TEST_F (UserPresets, SavedUserPresetsComeBackAfterTheFactoryOnesAndOnlyThemReachTheFile)
{
    auto amp = ampWithFactoryPresets ("Plexi");
    auto mine = makePreset ("Lead", { { "drive", 0.7 }, { "bass", 0.1 } }, true);
    mine->customIRFileName = "/home/me/Music/my cab.wav";
    mine->factoryCabIrIndex = 3;
    mine->cabInUse = false;
    amp->presets.push_back (mine);
    amp->presets.push_back (makePreset ("Second", {}, true));
    // The two factory presets are in memory too; the asserts below show that only the two user
    // presets are written.
    amp->currentPreset = 0;

    ASSERT_TRUE (amp->saveUserPresets());

    const auto file = userPresetFile ("Plexi");
    ASSERT_TRUE (file.existsAsFile());

    const auto document = juce::parseXML (file);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "PROPERTIES");
    const auto* value = document->getChildByName ("VALUE");
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getStringAttribute ("name"), "Presets");
    const auto* presets = value->getChildByName ("Presets");
    ASSERT_NE (presets, nullptr);
    // The attribute checks below test both names and order: name, customIRFileName,
    // factoryCabIrIndex, cabInUse. A false `cabInUse` is written as "0".
    EXPECT_EQ (presets->getNumAttributes(), 0);
    ASSERT_EQ (presets->getNumChildElements(), 2);

    const auto* first = presets->getChildElement (0);
    EXPECT_EQ (first->getTagName(), "Preset");
    EXPECT_EQ (first->getAttributeName (0), "name");
    EXPECT_EQ (first->getAttributeName (1), "customIRFileName");
    EXPECT_EQ (first->getAttributeName (2), "factoryCabIrIndex");
    EXPECT_EQ (first->getAttributeName (3), "cabInUse");
    EXPECT_EQ (first->getStringAttribute ("cabInUse"), "0");
    EXPECT_EQ (first->getStringAttribute ("factoryCabIrIndex"), "3");

    auto reloaded = ampWithFactoryPresets ("Plexi");
    readUserPresets (*reloaded);

    // Read user presets are appended after the factory ones, so the first user preset is at index
    // 2.
    EXPECT_EQ (namesOf (*reloaded), (std::vector<juce::String> { "Clean", "Lead", "Lead (user)", "Second (user)" }));
    const auto& back = *reloaded->presets[2];
    EXPECT_EQ (back.customIRFileName, "/home/me/Music/my cab.wav");
    EXPECT_EQ (back.factoryCabIrIndex, 3);
    EXPECT_FALSE (back.cabInUse);
    ASSERT_NE (back.state, nullptr);
    // With `false`, attribute order must match as well, so the parameter state comes back exactly
    // as it was saved.
    EXPECT_TRUE (back.state->isEquivalentTo (mine->state.get(), false));
}

TEST_F (UserPresets, DeletingTheOnlyUserPresetWritesAnEmptyPresetsElement)
{
    auto amp = ampWithFactoryPresets ("Plexi");
    amp->presets.push_back (makePreset ("Mine", {}, true));
    ASSERT_TRUE (amp->saveUserPresets());

    // After the only user preset is removed, saving must still write the key, as an empty Presets
    // element.
    amp->presets.pop_back();
    ASSERT_TRUE (amp->saveUserPresets());

    // A `PropertiesFile` built from the model's options reads the same file that saving wrote.
    const juce::PropertiesFile file (amp->options);
    ASSERT_TRUE (file.containsKey ("Presets"));
    EXPECT_EQ (file.getValue ("Presets"), "<Presets/>");

    auto reloaded = ampWithFactoryPresets ("Plexi");
    readUserPresets (*reloaded);
    EXPECT_EQ (reloaded->presets.size(), 2u);
}

TEST_F (UserPresets, DamagedFilesGiveWhatCanBeReadAndReadingLeavesThemAsTheyAre)
{
    using Names = std::vector<juce::String>;
    // Each case gives the file content, the user presets expected from it, and whether it counts
    // as damaged. "Other" and "presets" are keys the reader does not look for, so those files are
    // not damaged. A wrong root element, a cut-off end or an entity that refers to itself all
    // count as damaged. The case with a comment holding ">" and an attribute holding "/>" must
    // still yield x and y and drop the unfinished last Preset.
    const struct { juce::String content; Names users; bool damaged; } cases[] = {
        { "", {}, true },
        { "definitely not xml", {}, true },
        { "<PROPERTIES><VALUE name=\"Other\" val=\"1\"/></PROPERTIES>", {}, false },
        { "<PROPERTIES><VALUE name=\"presets\"><Presets><Preset name=\"x\"/></Presets></VALUE></PROPERTIES>", {}, false },
        { "<PROPERTIES><VALUE name=\"Presets\" val=\"not xml\"/></PROPERTIES>", {}, true },
        { "<SETTINGS><VALUE name=\"Presets\"><Presets><Preset name=\"x\"/></Presets></VALUE></SETTINGS>", { "x" }, true },
        { "<PROPERTIES><VALUE name=\"Presets\"><Presets><Preset name=\"x\"", {}, true },
        { "<PROPERTIES><VALUE name=\"Presets\"><Presets><Preset name=\"x\"/><!-- > --><Preset name=\"y\"><TorvoV100 a=\"/>\"/></Preset><Preset",
          { "x", "y" }, true },
        { "<!DOCTYPE p [<!ENTITY e \"&e;\">]><PROPERTIES><VALUE name=\"Presets\"><Presets><Preset name=\"&e;\"/></Presets></VALUE></PROPERTIES>",
          {}, true },
        // Text beside elements, which JUCE's properties reader cannot take: the presets are still there.
        { "<PROPERTIES><VALUE name=\"Presets\"><Presets><Preset name=\"x\"><TorvoV100>text<PARAM id=\"drive\"><v/></PARAM></TorvoV100>"
            "</Preset></Presets></VALUE></PROPERTIES>", { "x" }, true },
    };

    for (const auto& c : cases)
    {
        writePresetFile ("Plexi", c.content);

        auto amp = ampWithFactoryPresets ("Plexi");
        readUserPresets (*amp);

        auto expected = Names { "Clean", "Lead" };
        for (const auto& name : c.users)
            expected.push_back (name + " (user)");

        EXPECT_EQ (namesOf (*amp), expected) << c.content;
        // `UserPresetFile` is read on its own to see the damage flag, which `readUserPresets` does
        // not expose.
        EXPECT_EQ (UserPresetFile (amp->options).read().damaged, c.damaged) << c.content;
        // Reading must leave the file byte for byte as it was, even when it is damaged.
        EXPECT_EQ (userPresetFile ("Plexi").loadFileAsString(), c.content);
    }

    // A folder where the file should be.
    removeUserPresetFiles();
    // A folder standing at the file's path gives only the factory presets.
    ASSERT_TRUE (userPresetFile ("Plexi").createDirectory());
    auto amp = ampWithFactoryPresets ("Plexi");
    readUserPresets (*amp);
    EXPECT_EQ (amp->presets.size(), 2u);
}

TEST_F (UserPresets, ATruncatedFileKeepsEveryPresetInFrontOfTheCut)
{
    auto source = makeAmp ("Plexi");
    // The second name holds "&" and quotes, and the file name holds "<" and ">", so escaping is
    // tested at every cut.
    for (const auto* name : { "First", "Second & \"more\"", "Third" })
    {
        auto preset = makePreset (name, { { "drive", 0.25 }, { "bass", 0.5 }, { "master", 0.75 } }, true);
        preset->customIRFileName = "/home/me/Music/<cab>.wav";
        source->presets.push_back (preset);
    }
    ASSERT_TRUE (source->saveUserPresets());

    const auto file = userPresetFile ("Plexi");
    const auto whole = file.loadFileAsString().toStdString();
    const auto complete = juce::parseXML (juce::String (whole));
    ASSERT_NE (complete, nullptr);

    // The file is cut at every length from 0 up to one byte short of the whole text.
    for (size_t length = 0; length < whole.size(); ++length)
    {
        ASSERT_TRUE (file.replaceWithData (whole.data(), length));

        auto amp = makeAmp ("Plexi");
        readUserPresets (*amp);

        // Every preset whose element ends before the cut, and nothing of the one cut through.
        size_t ended = 0;
        // 9 is the length of "</Preset>". A preset counts only once its whole closing tag lies
        // inside the cut. For example, a cut one byte before the final ">" leaves that preset out.
        for (auto at = whole.find ("</Preset>"); at != std::string::npos && at + 9 <= length; at = whole.find ("</Preset>", at + 1))
            ++ended;

        ASSERT_EQ (amp->presets.size(), ended) << whole.substr (0, length);

        for (size_t i = 0; i < ended; ++i)
        {
            const auto& back = *amp->presets[i];
            const auto& original = *source->presets[i];
            EXPECT_EQ (back.name, original.name);
            EXPECT_EQ (back.customIRFileName, original.customIRFileName);
            ASSERT_NE (back.state, nullptr);
            EXPECT_TRUE (back.state->isEquivalentTo (original.state.get(), false)) << length;
        }
    }
}

TEST_F (UserPresets, SavingNeverWritesOverADamagedFileAndKeepsEveryBackup)
{
    const auto file = userPresetFile ("Plexi");
    // The cut ends three characters before the last "</Preset>", so the last preset is cut
    // through. Here "Lost" is lost and "Keep" remains.
    const auto cut = [] (const juce::String& text) { return text.substring (0, text.lastIndexOf ("</Preset>") - 3); };

    auto first = makeAmp ("Plexi");
    first->presets.push_back (makePreset ("Keep", { { "drive", 0.1 } }, true));
    first->presets.push_back (makePreset ("Lost", { { "drive", 0.2 } }, true));
    ASSERT_TRUE (first->saveUserPresets());
    const auto firstDamage = cut (file.loadFileAsString());
    ASSERT_TRUE (file.replaceWithText (firstDamage));

    // What can be read comes back; saving moves the damaged file aside, then writes.
    auto amp = makeAmp ("Plexi");
    readUserPresets (*amp);
    ASSERT_EQ (amp->presets.size(), 1u);
    amp->presets.push_back (makePreset ("New", {}, true));

    const auto saved = amp->saveUserPresets();
    ASSERT_TRUE (saved);
    // The result converts to success and names the backup: the damaged file moves to ".damaged"
    // before the new text is written.
    EXPECT_EQ (saved.damagedFileKept, file.getSiblingFile (file.getFileName() + ".damaged"));
    EXPECT_EQ (saved.damagedFileKept.loadFileAsString(), firstDamage);

    auto reloaded = makeAmp ("Plexi");
    readUserPresets (*reloaded);
    EXPECT_EQ (namesOf (*reloaded), (std::vector<juce::String> { "Keep (user)", "New (user)" }));

    // A sound file is written over without a backup.
    const auto again = amp->saveUserPresets();
    EXPECT_TRUE (again);
    // An undamaged file gives an empty `damagedFileKept`.
    EXPECT_EQ (again.damagedFileKept, juce::File());

    // A second damage gets its own backup; the first stays as it was.
    const auto secondDamage = cut (file.loadFileAsString());
    ASSERT_TRUE (file.replaceWithText (secondDamage));
    const auto third = amp->saveUserPresets();
    EXPECT_TRUE (third);
    // ".damaged" is already taken, so the second backup becomes ".damaged-2" and the first stays
    // unchanged.
    EXPECT_EQ (third.damagedFileKept, file.getSiblingFile (file.getFileName() + ".damaged-2"));
    EXPECT_EQ (third.damagedFileKept.loadFileAsString(), secondDamage);
    EXPECT_EQ (saved.damagedFileKept.loadFileAsString(), firstDamage);
}

TEST_F (UserPresets, TheFileKeepsAnyFormOfPresetElement)
{
    // The file handling knows nothing of the preset element: any children are kept, and a
    // damaged file of them is set aside the same way.
    const UserPresetFile presetFile (makeUserPresetOptions ("Plexi"));
    // "Item" and "S" are not preset tags, so this shows `UserPresetFile` stores any child elements
    // as they are.
    const auto element = juce::parseXML ("<Presets><Item name=\"a\"><S v=\"1\"/></Item><Item name=\"b\"/></Presets>");
    ASSERT_NE (element, nullptr);

    ASSERT_TRUE (presetFile.write (*element));
    auto back = presetFile.read();
    ASSERT_NE (back.presets, nullptr);
    EXPECT_FALSE (back.damaged);
    EXPECT_TRUE (back.presets->isEquivalentTo (element.get(), false));

    const auto file = presetFile.getFile();
    const auto text = file.loadFileAsString();
    // Cutting just before name="b" leaves the first Item whole and the second unfinished.
    ASSERT_TRUE (file.replaceWithText (text.substring (0, text.indexOf ("name=\"b\""))));

    back = presetFile.read();
    EXPECT_TRUE (back.damaged);
    ASSERT_NE (back.presets, nullptr);
    ASSERT_EQ (back.presets->getNumChildElements(), 1);
    EXPECT_TRUE (back.presets->getChildElement (0)->isEquivalentTo (element->getChildElement (0), false));

    // Writing after a damaged read sets the damaged file aside, and the new file then reads
    // undamaged.
    const auto written = presetFile.write (*back.presets);
    EXPECT_TRUE (written);
    EXPECT_TRUE (written.damagedFileKept.existsAsFile());
    EXPECT_FALSE (presetFile.read().damaged);
}

TEST_F (UserPresets, OnlyPresetElementsOfTheFileCountAndAPresetWithoutStateIsKept)
{
    writePresetFile ("Plexi", presetFileWithValue (
        "<Presets><Preset name=\"A\"><TorvoV100/></Preset><Other name=\"B\"/><preset name=\"C\"/></Presets>"));

    auto amp = ampWithFactoryPresets ("Plexi");
    readUserPresets (*amp);

    // "Preset" and "preset" both count as presets, while "Other" is dropped. A's empty child
    // becomes its state; C has no child, so its state is null.
    EXPECT_EQ (namesOf (*amp), (std::vector<juce::String> { "Clean", "Lead", "A (user)", "C (user)" }));
    EXPECT_NE (amp->presets[2]->state, nullptr);
    EXPECT_EQ (amp->presets[3]->state, nullptr);

    // Written back, the stateless preset stays stateless.
    ASSERT_TRUE (amp->saveUserPresets());
    auto reloaded = ampWithFactoryPresets ("Plexi");
    readUserPresets (*reloaded);
    ASSERT_EQ (reloaded->presets.size(), 4u);
    EXPECT_EQ (reloaded->presets[3]->state, nullptr);
}

TEST_F (UserPresets, SavingReplacesAFileTheReaderCannotTakeAndStoresNoTextBesideElements)
{
    // A file with a self-referencing entity, which the reader cannot take, is replaced by saving.
    writePresetFile ("Plexi", "<!DOCTYPE p [<!ENTITY e \"&e;\">]><PROPERTIES/>");

    auto amp = ampWithFactoryPresets ("Plexi");
    auto mine = makePreset ("Mine", { { "drive", 0.4 } }, true);
    // Text directly inside the state is not stored, while text inside the PARAM child is. The
    // reloaded state therefore has one element child whose sub-text is "kept alone".
    mine->state->addTextElement ("stray text");
    mine->state->getChildElement (0)->addTextElement ("kept alone");
    amp->presets.push_back (mine);

    ASSERT_TRUE (amp->saveUserPresets());

    auto reloaded = ampWithFactoryPresets ("Plexi");
    readUserPresets (*reloaded);
    ASSERT_EQ (reloaded->presets.size(), 3u);
    const auto& state = reloaded->presets[2]->state;
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getNumChildElements(), 1);
    EXPECT_EQ (state->getChildElement (0)->getStringAttribute ("id"), "drive");
    EXPECT_EQ (state->getChildElement (0)->getAllSubText(), "kept alone");
}

TEST_F (UserPresets, CabInUseIsAnyIntegerButZero)
{
    // A missing attribute means on. "abc" counts as off, like "0", while "-1" and "2" count as on.
    const struct { const char* attribute; bool on; } cases[] = {
        { " cabInUse=\"0\"", false }, { " cabInUse=\"1\"", true }, { " cabInUse=\"2\"", true },
        { "", true }, { " cabInUse=\"abc\"", false }, { " cabInUse=\"-1\"", true },
    };

    for (const auto& c : cases)
    {
        const auto element = juce::parseXML (juce::String ("<P name=\"n\"") + c.attribute + "/>");
        ASSERT_NE (element, nullptr);

        PresetSetting preset;
        // A state set beforehand shows that `readFromXml` releases it when the element has no
        // child. The cabinet index and file name fall back to 0 and empty.
        preset.state = std::make_shared<juce::XmlElement> ("Old");
        preset.readFromXml (*element);

        EXPECT_EQ (preset.cabInUse, c.on) << c.attribute;
        EXPECT_EQ (preset.factoryCabIrIndex, 0);
        EXPECT_TRUE (preset.customIRFileName.isEmpty());
        EXPECT_EQ (preset.state, nullptr) << "the previous state is released";
    }
}

TEST_F (UserPresets, TwoModelsWithTheSameNameShareOneFile)
{
    auto first = ampWithFactoryPresets ("Twin");
    first->presets.push_back (makePreset ("Shared", {}, true));
    ASSERT_TRUE (first->saveUserPresets());

    auto second = makeAmp ("Twin");
    readUserPresets (*second);
    ASSERT_EQ (second->presets.size(), 1u);
    EXPECT_EQ (second->presets[0]->name, "Shared");
    // The path depends only on the model name, so a second "Twin" sees the first one's user
    // preset, without factory presets of its own.
    EXPECT_EQ (first->options.getDefaultFile(), second->options.getDefaultFile());
}

TEST_F (UserPresets, AFailedWriteIsReportedAndThePresetsStayInMemory)
{
    auto amp = ampWithFactoryPresets ("Plexi");
    amp->presets.push_back (makePreset ("Mine", {}, true));

    // The folder cannot be made (a file holds its name), then the file is a folder.
    const auto folder = userPresetFile ("Plexi").getParentDirectory();
    // A file takes the folder's name, so the folder cannot be made; saving fails and leaves that
    // file's text as it was.
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    EXPECT_FALSE (amp->saveUserPresets());
    EXPECT_EQ (amp->presets.size(), 3u);
    EXPECT_EQ (folder.loadFileAsString(), "in the way");

    ASSERT_TRUE (folder.deleteFile());
    // Then a folder takes the file's name, so saving fails again; the presets stay in memory each
    // time.
    ASSERT_TRUE (userPresetFile ("Plexi").createDirectory());
    EXPECT_FALSE (amp->saveUserPresets());
    EXPECT_EQ (amp->presets.size(), 3u);

    // Once the way is clear the same presets are written.
    removeUserPresetFiles();
    EXPECT_TRUE (amp->saveUserPresets());
    auto reloaded = ampWithFactoryPresets ("Plexi");
    readUserPresets (*reloaded);
    EXPECT_EQ (reloaded->presets.size(), 3u);
}
