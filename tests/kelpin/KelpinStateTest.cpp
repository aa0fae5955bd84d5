/*
 * Tests how TorvoAudioProcessor saves and restores its state and how amp presets are read and
 * written. The state tests give a processor two amp models through giveAmps and set parameters in
 * plain units. They take the state as a binary blob or as parsed XML and restore it into the same
 * or a fresh processor. Then they check parameters, the current amp index and each amp's
 * overridingIrFileName. The CustomCabIr child carries a user cabinet path, and the tests cover its
 * absence, a deleted file, malformed and cut blobs, and a state with a CabIR element instead. The
 * preset tests check which PresetSetting fields survive reading and writing, and that applying a
 * preset leaves the amp's file alone.
 */
#include "DefinitionReader.h"
#include "stages/TorvoAudioProcessorBase.h"
#include "KelpinTestSupport.h"
#include "MissingCabinetAlert.h"
#include "SoundSettings.h"

#include <gtest/gtest.h>

using namespace KelpinTest;

namespace
{
    // Counts direct children only, not deeper descendants.
    int countChildren (const juce::XmlElement& xml, const char* tag)
    {
        int count = 0;
        for (auto* child : xml.getChildIterator())
            count += child->hasTagName (tag) ? 1 : 0;
        return count;
    }

    // The index must be below the number of amps, which after giveAmps means 0 or 1.
    SoundSettings& ampAt (TorvoAudioProcessor& processor, size_t index)
    {
        return *processor.getAmpCollection().amps[index];
    }
}

TEST (State, NoCustomFileWritesNoCustomCabIrAndRestoreLeavesModelsAlone)
{
    TorvoAudioProcessor processor;
    giveAmps (processor);
    // With cabSim_type at 2 and no file on any amp, the state holds neither a CustomCabIr nor a
    // CabIR element.
    setPlain (processor, "cabSim_type", 2.0f);

    const auto xml = stateXml (processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (countChildren (*xml, "CustomCabIr"), 0);
    EXPECT_EQ (countChildren (*xml, "CabIR"), 0);

    // Both amps get a file after the save, one of them a real file, to show that a state without
    // CustomCabIr replaces neither, while cabSim_type still returns from 0 to 2.
    HomeFile other ("other.wav");
    ampAt (processor, 0).cabIr.overridingIrFileName = other.file.getFullPathName();
    ampAt (processor, 1).cabIr.overridingIrFileName = "kept.wav";
    setPlain (processor, "cabSim_type", 0.0f);

    restore (processor, wrap (*xml));
    EXPECT_EQ (ampAt (processor, 0).cabIr.overridingIrFileName, other.file.getFullPathName());
    EXPECT_EQ (ampAt (processor, 1).cabIr.overridingIrFileName, "kept.wav");
    EXPECT_EQ (plainValue (processor, "cabSim_type"), 2.0f);
}

TEST (State, CustomFileIsSavedByPathAndRestoredIntoTheAmpOfTheState)
{
    HomeFile cabinet ("my cab.wav");
    const auto path = cabinet.file.getFullPathName();

    TorvoAudioProcessor source;
    giveAmps (source);
    // Selecting the second amp lets the test see that the path lands in the amp the state names,
    // not in amp 0.
    source.getAmpCollection().currentAmpIndex = 1;
    ampAt (source, 1).cabIr.overridingIrFileName = path;
    setPlain (source, "cabSim_type", 1.0f);
    setPlain (source, "depth", 0.8f);

    const auto xml = stateXml (source);
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (countChildren (*xml, "CustomCabIr"), 1);
    // The CustomCabIr element is expected as the last child, after the parameter children.
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 1)->getTagName(), "CustomCabIr");
    EXPECT_EQ (xml->getChildByName ("CustomCabIr")->getStringAttribute ("fileName"), path);

    // Saving twice still gives one element.
    EXPECT_EQ (countChildren (*stateXml (source), "CustomCabIr"), 1);

    TorvoAudioProcessor target;
    giveAmps (target);
    // The target starts with empty files on both amps, so after the restore only amp 1 should hold
    // the path.
    restore (target, wrap (*xml));

    EXPECT_EQ (target.getAmpCollection().currentAmpIndex.load(), 1);
    EXPECT_EQ (ampAt (target, 1).cabIr.overridingIrFileName, path);
    EXPECT_TRUE (ampAt (target, 0).cabIr.overridingIrFileName.isEmpty());
    EXPECT_EQ (plainValue (target, "cabSim_type"), 1.0f);
    EXPECT_FLOAT_EQ (plainValue (target, "depth"), 0.8f);
}

TEST (State, DeletedFileKeepsTheModelsFileAndRestoresEverythingElse)
{
    // The blob and path are kept outside the block because HomeFile deletes its folder when it
    // leaves scope, so the saved path then points at a missing file.
    juce::MemoryBlock saved;
    juce::String path;
    {
        HomeFile cabinet ("gone.wav");
        path = cabinet.file.getFullPathName();

        TorvoAudioProcessor source;
        giveAmps (source);
        ampAt (source, 0).cabIr.overridingIrFileName = path;
        setPlain (source, "cabSim_type", 1.0f);
        setPlain (source, "bass", 0.9f);
        saved = stateOf (source);
    }
    ASSERT_FALSE (juce::File (path).exists());

    // An empty and a non-empty previous file are both tried; neither may be overwritten by the
    // missing path.
    for (const juce::String previous : { juce::String(), juce::String ("/earlier/cab.wav") })
    {
        TorvoAudioProcessor target;
        giveAmps (target);
        ampAt (target, 0).cabIr.overridingIrFileName = previous;

        // No message loop runs here: the alert is only posted, the restore completes.
        restore (target, saved);

        EXPECT_EQ (ampAt (target, 0).cabIr.overridingIrFileName, previous);
        EXPECT_EQ (plainValue (target, "cabSim_type"), 1.0f);
        EXPECT_FLOAT_EQ (plainValue (target, "bass"), 0.9f);
    }

    EXPECT_EQ (MissingCabinetAlert::makeMessage (path), "Cabinet IR file. Using default instead." + path + " not found.");
    EXPECT_EQ (MissingCabinetAlert::makeMessage ({}), "Cabinet IR file. Using default instead. not found.");
}

// Appends extra cabinet elements to a good state and checks which file amp 0 ends up with, and
// that drive still comes back as 0.4.
TEST (State, OddBlobsGiveAClearOutcome)
{
    HomeFile first ("first.wav"), second ("second.wav");

    TorvoAudioProcessor processor;
    giveAmps (processor);
    setPlain (processor, "drive", 0.4f);
    const auto good = stateXml (processor);

    const auto withCabinets = [&good] (std::initializer_list<std::pair<const char*, juce::String>> elements)
    {
        auto xml = std::make_unique<juce::XmlElement> (*good);
        for (const auto& [tag, fileName] : elements)
        {
            auto* child = xml->createNewChildElement (tag);
            if (fileName != "<none>")
                child->setAttribute ("fileName", fileName);
        }
        return wrap (*xml);
    };

    // The expectations say the first matching element wins and the tag matches in any letter case.
    // A missing, empty or 200000-character name, or a CabIR element, keeps /before.wav, while an
    // existing folder path is taken.
    const struct { const char* what; juce::MemoryBlock blob; juce::String expectedFile; } cases[] {
        { "several elements: the first counts",
          withCabinets ({ { "CustomCabIr", first.file.getFullPathName() }, { "customcabir", second.file.getFullPathName() } }),
          first.file.getFullPathName() },
        { "tag in another case", withCabinets ({ { "CUSTOMCABIR", second.file.getFullPathName() } }), second.file.getFullPathName() },
        { "no fileName", withCabinets ({ { "CustomCabIr", "<none>" } }), "/before.wav" },
        { "empty fileName", withCabinets ({ { "CustomCabIr", "" } }), "/before.wav" },
        { "huge fileName", withCabinets ({ { "CustomCabIr", juce::String::repeatedString ("/x", 100000) } }), "/before.wav" },
        { "a folder", withCabinets ({ { "CustomCabIr", first.folder.getFullPathName() } }), first.folder.getFullPathName() },
        { "first edition's cabinet element", withCabinets ({ { "CabIR", first.file.getFullPathName() } }), "/before.wav" },
    };

    for (const auto& c : cases)
    {
        // Both values are reset before each case, so a restore that skipped the file or the
        // parameters would show as /before.wav or as drive 0.9.
        ampAt (processor, 0).cabIr.overridingIrFileName = "/before.wav";
        setPlain (processor, "drive", 0.9f);
        restore (processor, c.blob);

        EXPECT_EQ (ampAt (processor, 0).cabIr.overridingIrFileName, c.expectedFile) << c.what;
        EXPECT_FLOAT_EQ (plainValue (processor, "drive"), 0.4f) << c.what;

        // What is saved next holds at most one element, for the model's file.
        const auto again = stateXml (processor);
        ASSERT_NE (again, nullptr) << c.what;
        // Exactly one element is expected because amp 0 holds a non-empty file in every case.
        EXPECT_EQ (countChildren (*again, "CustomCabIr"), 1) << c.what;
        EXPECT_EQ (again->getChildByName ("CustomCabIr")->getStringAttribute ("fileName"), c.expectedFile) << c.what;
    }

    // Cut blobs change nothing and break nothing.
    const auto whole = stateOf (processor);
    // The values are moved away from the saved ones, so any partial restore from a cut blob would
    // show.
    ampAt (processor, 0).cabIr.overridingIrFileName = {};
    setPlain (processor, "drive", 0.1f);

    // JUCE's binary XML starts with an 8-byte header, so these sizes are empty, inside the header,
    // exactly the header, one byte of text, and half the blob.
    for (size_t size : { (size_t) 0, (size_t) 4, (size_t) 8, (size_t) 9, whole.getSize() / 2 })
    {
        processor.setStateInformation (whole.getData(), (int) size);
        EXPECT_FLOAT_EQ (plainValue (processor, "drive"), 0.1f) << size;
        EXPECT_TRUE (ampAt (processor, 0).cabIr.overridingIrFileName.isEmpty()) << size;
    }
}

TEST (State, FirstEditionStateRestoresTheSharedParametersOnly)
{
    TorvoAudioProcessor processor;
    giveAmps (processor);
    setPlain (processor, "cabSim_type", 2.0f);
    setPlain (processor, "depth", 0.7f);

    // A state as the first edition writes it: no "depth" or "cabSim_type", a "CabIR" element.
    const auto xml = juce::parseXML (R"(<TorvoV100 AmpNr="1" presetNr="1">
        <PARAM id="drive" value="0.33"/><PARAM id="trebble" value="0.2"/>
        <CabIR selectedFactoryIr="2" customIrInUse="1" cabIrOn="0" customIrFilename="/home/me/Music/cab.wav"/></TorvoV100>)");
    restore (processor, wrap (*xml));

    // AmpNr 1 selects amp index 1 and presetNr 1 becomes that amp's currentPreset.
    EXPECT_EQ (processor.getAmpCollection().currentAmpIndex.load(), 1);
    EXPECT_EQ (ampAt (processor, 1).currentPreset, 1);
    EXPECT_FLOAT_EQ (plainValue (processor, "drive"), 0.33f);
    EXPECT_FLOAT_EQ (plainValue (processor, "trebble"), 0.2f);
    // The customIrFilename in CabIR is not taken into the amp.
    EXPECT_TRUE (ampAt (processor, 1).cabIr.overridingIrFileName.isEmpty());

    prepare (processor);
    runBlock (processor);
    // Although cabSim_type was 2 before the restore and the state names none, the cabinet stage is
    // expected to be switched in after one block.
    EXPECT_FALSE (! dynamic_cast<TorvoAudioProcessorBase*> (processor.getCabSimNode()->getProcessor())->isSwitchedIn());
}

TEST (Presets, CarryNameAndStateOnly)
{
    removeUserPresetFiles();

    // The cabinet attributes are there to show they are ignored: after reading, customIRFileName
    // is empty, factoryCabIrIndex is 0 and cabInUse is true despite "/x.wav", 3 and 0.
    const auto element = juce::parseXML (R"(<Preset name="Lead" customIRFileName="/x.wav" factoryCabIrIndex="3" cabInUse="0">
        <TorvoV100><PARAM id="cabSim_type" value="2"/></TorvoV100></Preset>)");
    PresetSetting preset;
    preset.readFromXml (*element);

    EXPECT_EQ (preset.name, "Lead");
    ASSERT_NE (preset.state, nullptr);
    EXPECT_TRUE (preset.state->hasTagName ("TorvoV100"));
    EXPECT_TRUE (preset.customIRFileName.isEmpty());
    EXPECT_EQ (preset.factoryCabIrIndex, 0);
    EXPECT_TRUE (preset.cabInUse);

    // Written back: the name attribute and the state child, nothing else.
    auto amp = makeAmp ("Writer");
    // The copy gets non-default cabinet fields so the written element can prove they are still
    // left out.
    auto user = std::make_shared<PresetSetting> (preset);
    user->isUserPreset = true;
    user->customIRFileName = "/y.wav";
    user->cabInUse = false;
    amp->presets.push_back (user);
    ASSERT_TRUE (amp->saveUserPresets());

    // Opens the properties file the amp wrote through the same options; its "Presets" value holds
    // XML text.
    const juce::PropertiesFile file (amp->options);
    const auto stored = juce::parseXML (file.getValue ("Presets"));
    ASSERT_NE (stored, nullptr);
    const auto* written = stored->getChildByName ("Preset");
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getNumAttributes(), 1);
    EXPECT_EQ (written->getStringAttribute ("name"), "Lead");
    EXPECT_EQ (written->getNumChildElements(), 1);
    EXPECT_TRUE (written->getFirstChildElement()->hasTagName ("TorvoV100"));

    auto reread = makeAmp ("Writer");
    readUserPresets (*reread);
    ASSERT_EQ (reread->presets.size(), 1u);
    EXPECT_EQ (reread->presets[0]->name, "Lead");
}

TEST (Presets, PresetSetsTheCabinetPositionButNotTheModelsFile)
{
    TorvoAudioProcessor processor;
    giveAmps (processor);
    prepare (processor);

    auto& model = ampAt (processor, 0);
    model.presets = { makePreset ("Off", { { "cabSim_type", 2.0 }, { "input", 0.9 } }),
                      makePreset ("User", { { "cabSim_type", 1.0 } }) };
    model.cabIr.overridingIrFileName = "/mine.wav";
    setPlain (processor, "input", 0.2f);

    // The order 0, 1, 0 checks switching both ways; the second value is whether the cabinet stage
    // is expected to be out.
    for (const auto& c : { std::pair<int, bool> { 0, true }, { 1, false }, { 0, true } })
    {
        model.currentPreset = c.first;
        processor.applyCurrentPreset();
        runBlock (processor);

        // Preset "Off" (cabSim_type 2) puts the stage out and "User" (1) puts it in. Input stays
        // 0.2 although "Off" lists 0.9, and the model's file is never changed.
        EXPECT_EQ (! dynamic_cast<TorvoAudioProcessorBase*> (processor.getCabSimNode()->getProcessor())->isSwitchedIn(), c.second) << c.first;
        EXPECT_FLOAT_EQ (plainValue (processor, "input"), 0.2f);
        EXPECT_EQ (model.cabIr.overridingIrFileName, "/mine.wav");
    }
}

TEST (Presets, FirstEditionPresetFilesAreNeverRead)
{
    removeUserPresetFiles();

    // A valid preset file under the first edition's name, beside where this edition looks.
    auto options = makeUserPresetOptions ("Shared");
    // The file is written under a different application name, so it lies beside the file the amp
    // reads but is not it.
    options.applicationName = "Torvo - Vintor Q";
    {
        auto preset = std::make_unique<juce::XmlElement> ("Preset");
        preset->setAttribute ("name", "Theirs");
        preset->createNewChildElement ("TorvoV100");
        juce::XmlElement presets ("Presets");
        presets.addChildElement (preset.release());

        juce::PropertiesFile file (options);
        // setValue stores the element as XML text; saveIfNeeded must succeed, or the later empty
        // result would prove nothing.
        file.setValue ("Presets", &presets);
        ASSERT_TRUE (file.saveIfNeeded());
    }

    const auto own = makeAmp ("Shared");
    // Confirms the amp's own file name differs from the one written above before checking that
    // nothing was read.
    EXPECT_TRUE (own->options.getDefaultFile().getFileName().startsWith ("Torvo - Kelpin."));
    readUserPresets (*own);
    EXPECT_TRUE (own->presets.empty());

    // Removes the folder of the file written above so later runs start clean.
    options.getDefaultFile().getParentDirectory().deleteRecursively();
}

TEST (Presets, AFailedWriteIsReported)
{
    removeUserPresetFiles();

    auto amp = makeAmp ("Blocked");
    amp->presets.push_back (makePreset ("Mine", { { "drive", 0.5 } }, true));

    // The preset file's folder is taken by a plain file.
    const auto folder = amp->options.getDefaultFile().getParentDirectory();
    // A plain file now sits where the preset folder must be, so the properties file cannot be
    // written there.
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    // The failure is reported as false, and the presets in memory stay as they were.
    EXPECT_FALSE (amp->saveUserPresets());
    ASSERT_EQ (amp->presets.size(), 1u);
    EXPECT_EQ (amp->presets[0]->name, "Mine");

    // Removes the blocking file so later tests can create the folder.
    folder.deleteFile();
}

// A restore hands the stages only what it changes: the same state nothing, so no mute and no
// response loaded again; a user cabinet file of the current model the cabinet stage alone;
// another amp model every stage, whereupon the amp mutes. The cabinet position takes effect
// through the block's bypass.
TEST (State, ARestoreReachesOnlyTheStagesItChanges)
{
    TorvoAudioProcessor processor;
    prepare (processor);
    const auto saved = stateOf (processor);
    // writeCabinetWav puts the file under the home folder rather than in a HomeFile, so it is
    // deleted by hand at the end.
    const auto userFile = writeCabinetWav (homeFile ("Music/user cab.wav"), 2400);

    // The user file comes last: a state without it leaves the model's file in place.
    expectRestoreEffects (processor, saved, {
        { "the same state", saved, {} },
        { "no cabinet", editedState (saved, [] (juce::XmlElement& xml)
          {
              // Only cabSim_type changes, set to 2, and the expectation lists no stage reached.
              if (auto* position = xml.getChildByAttribute ("id", "cabSim_type"))
                  position->setAttribute ("value", 2.0);
          }), {} },
        { "another amp model", editedState (saved, [] (juce::XmlElement& xml) { xml.setAttribute ("AmpNr", 1); }),
          { true, true, true } },
        { "the user's cabinet file", editedState (saved, [&] (juce::XmlElement& xml)
          {
              xml.createNewChildElement ("CustomCabIr")->setAttribute ("fileName", userFile.getFullPathName());
          }), { false, false, true } },
    });

    // Cleanup for the file written by writeCabinetWav.
    userFile.deleteFile();
}
