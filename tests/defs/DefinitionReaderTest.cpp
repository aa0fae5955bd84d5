/*
 * Tests that readDefinition fills SoundSettings from an amp definition's XML, together with the
 * helpers around it: defaults when data is absent, sections read by position, file name
 * shortening, the preset index range, and deciphering. It also drives AmpCollection against
 * FakeResources lookups to check which listed definitions load and how factory cabinets keep their
 * slots. The shared helpers here parse XML and compare tube settings field by field.
 */
#include "DefinitionReader.h"
#include "EditionSettings.h"
#include "EmbeddedResources.h"
#include "TestDefinitions.h"

#include <gtest/gtest.h>

namespace
{
    // A parse failure is reported with the XML text, and the helper returns nullptr rather than
    // passing a null element to readDefinition.
    std::shared_ptr<SoundSettings> read (const juce::String& xml)
    {
        const auto root = juce::parseXML (xml);
        EXPECT_NE (root, nullptr) << xml;
        return root != nullptr ? readDefinition (*root) : nullptr;
    }

    // EXPECT_DOUBLE_EQ allows only a few units in the last place, so these values must come
    // through unchanged.
    void expectTube (const TubeSetting& tube, double vPlus, double rk, double vk0, double rp, double lowPassFbk, int type)
    {
        EXPECT_DOUBLE_EQ (tube.vPlus, vPlus);
        EXPECT_DOUBLE_EQ (tube.rk, rk);
        EXPECT_DOUBLE_EQ (tube.vk0, vk0);
        EXPECT_DOUBLE_EQ (tube.rp, rp);
        EXPECT_DOUBLE_EQ (tube.lowPassFbk, lowPassFbk);
        EXPECT_EQ (tube.tubeType, type);
    }

    // The child tags are named freely, and some are lower-case, because the reader goes by
    // position within a section. Other and Note come before the tube and IR elements to show that
    // those are found by name among siblings. The Windows paths show which fields are shortened to
    // their last component and which keep the full text.
    const char* fullDefinition = R"(<?xml version="1.0" encoding="UTF-8"?>
<AmpDefinition name="Brown Stack">
  <maxminsettings>
    <Input min="-30" max="12"/>
    <Whatever max="6"/>
    <Drive min="-5" max="20"/>
    <Fourth min="-99" max="99"/>
  </maxminsettings>
  <UISettings selectedKnob="3" mainBackgroundImageFileName="C:\art\panels\brown.png"/>
  <Presets defaultPresetIndex="1">
    <Clean name="Clean" factoryCabIrIndex="2" cabInUse="0"><TorvoV100/></Clean>
    <Crunch name="Crunch" customIRFileName="/home/me/Music/cab.wav"><TorvoV100/></Crunch>
  </Presets>
  <InternalAmpSettings inputType="2" hornetDrive="0.25" hornetPresence="0.75" masterMultiplierOff="0.1"
                       masterMultiplier025="1.5" masterMultiplier050="2" masterMultiplier075="2.5" masterMultiplier100="3">
    <TubeSettings amountOfPreampTubes="3">
      <PreAmpTubes>
        <A vPlus="300" rk="1500" vk0="1.5" rp="220000" lowPassFbk="0.2" tubeType="5"/>
        <B tubeType="7"/>
      </PreAmpTubes>
      <PowerAmpTube><Other vPlus="1"/><TubeSetting vPlus="450" tubeType="13"/></PowerAmpTube>
    </TubeSettings>
    <IRSettings>
      <CabIr><Note/><IRSetting irFileName="memory:cabA" overridingIrFileName="D:\x\y.wav" gain="2.5"/></CabIr>
      <AmpIr><IRSetting irFileName="irs/amp/one.wav"/></AmpIr>
    </IRSettings>
    <EQSettings brightFileName="C:\bright.wav" brightEQGain="1.25" eqSampleLimit="480">
      <Bass lowIrFileName="C:\eq\bassLow" highIrFileName="memory:bassHigh" gain="3" realisticGain="0.5"/>
      <Middle lowIrFileName="midLow"/>
      <Treble/>
      <Presence/>
      <Depth gain="9" realisticGain="9"/>
      <Sixth gain="42"/>
    </EQSettings>
  </InternalAmpSettings>
</AmpDefinition>)";
}

TEST (DefinitionReader, EmptyDefinitionKeepsEveryDefault)
{
    // A missing name and an empty name must both end up as "Unknown".
    for (const char* xml : { "<Amp/>", "<Amp name=\"\"/>" })
    {
        const auto amp = read (xml);
        ASSERT_NE (amp, nullptr);

        EXPECT_EQ (amp->name, "Unknown");
        EXPECT_TRUE (amp->presets.empty());
        EXPECT_EQ (amp->currentPreset, 0);
        EXPECT_EQ (amp->inputType, 0);
        EXPECT_FLOAT_EQ (amp->hornetDrive, 0.5f);
        EXPECT_FLOAT_EQ (amp->hornetPresence, 0.5f);
        EXPECT_FLOAT_EQ (amp->masterMultiplierOff, 0.0f);
        EXPECT_FLOAT_EQ (amp->masterMultiplier025, 1.0f);
        EXPECT_FLOAT_EQ (amp->masterMultiplier100, 1.0f);
        EXPECT_EQ (amp->amountOfPreampTubes, 1);
        EXPECT_EQ (amp->oversamplingFactor, 4);

        // Every pre-amp slot keeps its defaults, not only the one that amountOfPreampTubes counts.
        for (const auto& tube : amp->preAmpTubes)
            expectTube (tube, 250, 2700, 2.5, 100000, 0, 0);

        expectTube (amp->powerAmpTube, 250, 2700, 2.5, 100000, 0, 0);

        for (const auto* ir : { &amp->cabIr, &amp->ampIr })
        {
            EXPECT_TRUE (ir->irFileName.isEmpty());
            EXPECT_TRUE (ir->overridingIrFileName.isEmpty());
            EXPECT_FLOAT_EQ (ir->gain, 6.0f);
        }

        for (const auto& band : amp->eqBands)
        {
            EXPECT_FLOAT_EQ (band.gain, 6.0f);
            EXPECT_FLOAT_EQ (band.realisticGain, 1.0f);
        }

        // The input range (slot 0) defaults to -24..24 while slot 2 defaults to -10..10. The other
        // tests show that a given element without min yields -10 in either slot.
        EXPECT_FLOAT_EQ (amp->maxMin[0].min, -24.0f);
        EXPECT_FLOAT_EQ (amp->maxMin[0].max, 24.0f);
        EXPECT_FLOAT_EQ (amp->maxMin[2].min, -10.0f);
        EXPECT_FLOAT_EQ (amp->maxMin[2].max, 10.0f);
        // Nine knob skin prefixes are expected even when the definition has no UI section.
        EXPECT_EQ (amp->knobSkinPrefixes.size(), 9u);
        EXPECT_EQ (amp->selectedKnob, 0);
        EXPECT_TRUE (amp->mainBackgroundImageFileName.isEmpty());

        const auto& options = amp->options;
        EXPECT_EQ (options.applicationName, "Torvo - Vintor Q");
        // The suffix is built from the resolved name, so an unnamed amp gets
        // ".UnknownPresetSettings".
        EXPECT_EQ (options.filenameSuffix, ".UnknownPresetSettings");
        EXPECT_TRUE (options.folderName.isEmpty());
        EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");
        EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
        EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
        EXPECT_FALSE (options.commonToAllUsers || options.ignoreCaseOfKeyNames || options.doNotSave);
        EXPECT_EQ (options.processLock, nullptr);
    }
}

TEST (DefinitionReader, ReadsAFullDefinitionByPositionAndCaseInsensitiveNames)
{
    const auto amp = read (fullDefinition);
    ASSERT_NE (amp, nullptr);

    EXPECT_EQ (amp->name, "Brown Stack");
    // The suffix is "." + name + "PresetSettings", and the space in the name is kept.
    EXPECT_EQ (amp->options.filenameSuffix, ".Brown StackPresetSettings");

    // Pairs by position, missing "min" gives -10 even for the input range; the fourth is passed over.
    EXPECT_FLOAT_EQ (amp->maxMin[0].min, -30.0f);
    EXPECT_FLOAT_EQ (amp->maxMin[0].max, 12.0f);
    EXPECT_FLOAT_EQ (amp->maxMin[1].min, -10.0f);
    EXPECT_FLOAT_EQ (amp->maxMin[1].max, 6.0f);
    EXPECT_FLOAT_EQ (amp->maxMin[2].min, -5.0f);
    EXPECT_FLOAT_EQ (amp->maxMin[2].max, 20.0f);

    EXPECT_EQ (amp->selectedKnob, 3);
    // The background image path keeps only the part after its last backslash.
    EXPECT_EQ (amp->mainBackgroundImageFileName, "brown.png");

    ASSERT_EQ (amp->presets.size(), 2u);
    EXPECT_EQ (amp->presets[0]->name, "Clean");
    // Presets from a definition are factory presets, and cabInUse="0" reads as false.
    EXPECT_FALSE (amp->presets[0]->isUserPreset);
    EXPECT_EQ (amp->presets[0]->factoryCabIrIndex, 2);
    EXPECT_FALSE (amp->presets[0]->cabInUse);
    EXPECT_EQ (amp->presets[1]->customIRFileName, "/home/me/Music/cab.wav");
    // defaultPresetIndex 1 lies within the two presets, so it is taken.
    EXPECT_EQ (amp->currentPreset, 1);

    EXPECT_EQ (amp->inputType, 2);
    EXPECT_FLOAT_EQ (amp->hornetDrive, 0.25f);
    EXPECT_FLOAT_EQ (amp->hornetPresence, 0.75f);
    EXPECT_FLOAT_EQ (amp->masterMultiplierOff, 0.1f);
    EXPECT_FLOAT_EQ (amp->masterMultiplier025, 1.5f);
    EXPECT_FLOAT_EQ (amp->masterMultiplier050, 2.0f);
    EXPECT_FLOAT_EQ (amp->masterMultiplier075, 2.5f);
    EXPECT_FLOAT_EQ (amp->masterMultiplier100, 3.0f);

    EXPECT_EQ (amp->amountOfPreampTubes, 3);
    expectTube (amp->preAmpTubes[0], 300, 1500, 1.5, 220000, 0.2, 5);
    // B sets only tubeType, and every other value keeps its default. Slots 2 and 3 stay untouched
    // even though three pre-amp tubes are declared.
    expectTube (amp->preAmpTubes[1], 250, 2700, 2.5, 100000, 0, 7);
    expectTube (amp->preAmpTubes[2], 250, 2700, 2.5, 100000, 0, 0);
    expectTube (amp->preAmpTubes[3], 250, 2700, 2.5, 100000, 0, 0);
    // The Other element is skipped; the TubeSetting sibling supplies 450 and 13.
    expectTube (amp->powerAmpTube, 450, 2700, 2.5, 100000, 0, 13);

    EXPECT_EQ (amp->cabIr.irFileName, "memory:cabA");
    // The overriding file name keeps its whole Windows path, unlike irFileName.
    EXPECT_EQ (amp->cabIr.overridingIrFileName, "D:\\x\\y.wav");
    EXPECT_FLOAT_EQ (amp->cabIr.gain, 2.5f);
    // Forward slashes are not cut, so the relative path stays whole. The unset gain keeps its
    // default of 6.
    EXPECT_EQ (amp->ampIr.irFileName, "irs/amp/one.wav");
    EXPECT_FLOAT_EQ (amp->ampIr.gain, 6.0f);

    // The bright file name is also kept whole.
    EXPECT_EQ (amp->brightFileName, "C:\\bright.wav");
    EXPECT_FLOAT_EQ (amp->brightEQGain, 1.25f);
    EXPECT_EQ (amp->eqSampleLimit, 480);
    // The low IR name loses its directory, while the memory: name is kept as it is.
    EXPECT_EQ (amp->eqBands[0].lowIrFileName, "bassLow");
    EXPECT_EQ (amp->eqBands[0].highIrFileName, "memory:bassHigh");
    EXPECT_FLOAT_EQ (amp->eqBands[0].gain, 3.0f);
    EXPECT_FLOAT_EQ (amp->eqBands[0].realisticGain, 0.5f);
    EXPECT_EQ (amp->eqBands[1].lowIrFileName, "midLow");

    // A band child without gains reads 0 and 0; the sixth child is passed over.
    for (size_t band = 1; band < 4; ++band)
    {
        EXPECT_FLOAT_EQ (amp->eqBands[band].gain, 0.0f) << band;
        EXPECT_FLOAT_EQ (amp->eqBands[band].realisticGain, 0.0f) << band;
    }

    // Depth, the fifth child, sets gain 9, and Sixth has no band to fill.
    EXPECT_FLOAT_EQ (amp->eqBands[4].gain, 9.0f);
}

TEST (DefinitionReader, MissingOrMisplacedSectionsKeepDefaults)
{
    // Only the input range is given; sections at the wrong level are not read.
    const auto amp = read (R"(<Amp name="Partial">
        <MaxMinSettings><Input max="3"/></MaxMinSettings>
        <TubeSettings amountOfPreampTubes="4"/>
        <EQSettings eqSampleLimit="9"><Band gain="1"/></EQSettings>
        <InternalAmpSettings>
          <TubeSettings><PowerAmpTube><NotATube vPlus="1"/></PowerAmpTube></TubeSettings>
          <IRSettings><CabIr><IRSetting irFileName="a\b\cab"/></CabIr><AmpIr/></IRSettings>
          <EQSettings><Bass/><Middle/></EQSettings>
        </InternalAmpSettings>
      </Amp>)");
    ASSERT_NE (amp, nullptr);

    // An Input element without min gives -10, and slot 1 keeps its own default range.
    EXPECT_FLOAT_EQ (amp->maxMin[0].min, -10.0f);
    EXPECT_FLOAT_EQ (amp->maxMin[0].max, 3.0f);
    EXPECT_FLOAT_EQ (amp->maxMin[1].min, -10.0f);
    EXPECT_FLOAT_EQ (amp->maxMin[1].max, 10.0f);
    // TubeSettings and EQSettings directly under the root are not read, so their counts and limits
    // have no effect.
    EXPECT_EQ (amp->amountOfPreampTubes, 1);
    // The inner EQSettings has no eqSampleLimit and reads 0.
    EXPECT_EQ (amp->eqSampleLimit, 0);
    // A PowerAmpTube without a TubeSetting child leaves the power tube at its defaults.
    expectTube (amp->powerAmpTube, 250, 2700, 2.5, 100000, 0, 0);
    // Backslashes are cut here even without a drive letter.
    EXPECT_EQ (amp->cabIr.irFileName, "cab");
    // An AmpIr with no IRSetting child keeps the empty name and gain 6.
    EXPECT_TRUE (amp->ampIr.irFileName.isEmpty());
    EXPECT_FLOAT_EQ (amp->ampIr.gain, 6.0f);
    // Middle is present but empty, so it reads gain 0. Treble has no element and keeps 6 and 1.
    EXPECT_FLOAT_EQ (amp->eqBands[1].gain, 0.0f);
    EXPECT_FLOAT_EQ (amp->eqBands[2].gain, 6.0f);
    EXPECT_FLOAT_EQ (amp->eqBands[2].realisticGain, 1.0f);
}

TEST (DefinitionReader, DefaultPresetIndexOutsideTheFactoryPresetsStaysAtZero)
{
    // With three presets only 0..2 are taken. Out-of-range, negative and non-numeric indices all
    // leave currentPreset at 0.
    const struct { const char* index; int expected; } cases[] = {
        { "0", 0 }, { "2", 2 }, { "3", 0 }, { "-1", 0 }, { "99", 0 }, { "two", 0 },
    };

    for (const auto& c : cases)
    {
        const auto amp = read (juce::String ("<Amp><Presets defaultPresetIndex=\"") + c.index
                               + "\"><P name=\"a\"/><Q name=\"b\"/><R name=\"c\"/></Presets></Amp>");
        ASSERT_NE (amp, nullptr);
        EXPECT_EQ (amp->presets.size(), 3u);
        EXPECT_EQ (amp->currentPreset, c.expected) << c.index;
    }

    // With no presets, index 0 still gives 0.
    EXPECT_EQ (read ("<Amp><Presets defaultPresetIndex=\"0\"/></Amp>")->currentPreset, 0);
}

TEST (DefinitionReader, FileNameRule)
{
    // Each pair is a stored name and what prefixedFileName returns with an empty prefix. Names
    // without a backslash come back whole, including pure forward-slash paths and the empty
    // string.
    const struct { const char* name; const char* expected; } cases[] = {
        { "C:\\Users\\me\\ir\\cab.wav", "cab.wav" },
        { "relative\\cab", "cab" },
        { "memory:AbCdEfGh12", "memory:AbCdEfGh12" },
        { "cab.wav", "cab.wav" },
        { "/home/me/ir/cab.wav", "/home/me/ir/cab.wav" },
        { "", "" },
        { "C:\\dir\\", "C:\\dir\\" },
        { "mixed/dir\\", "dir\\" },
        { "a/b\\c.wav", "c.wav" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (prefixedFileName (c.name, {}), juce::String (c.expected)) << c.name;

    // The prefix goes in front of the shortened name.
    EXPECT_EQ (prefixedFileName ("C:\\x\\cab.wav", "memory:"), "memory:cab.wav");
}

TEST (DefinitionReader, IrSettingIsTheFirstOfThatNameAmongSiblings)
{
    // The first child is Other; the matching sibling is spelled in lower case and comes before a
    // second IRSetting.
    const auto parent = juce::parseXML (R"(<CabIr><Other irFileName="no"/><irsetting irFileName="yes" gain="1"/><IRSetting irFileName="later"/></CabIr>)");
    ASSERT_NE (parent, nullptr);

    IRSetting setting;
    setting.gain = 3.0f;
    // Lookup is case-insensitive and starts from the given child. The first match wins: its name
    // gets the prefix and its gain replaces the 3.
    readIrSetting (setting, parent->getFirstChildElement(), "p/");
    EXPECT_EQ (setting.irFileName, "p/yes");
    EXPECT_FLOAT_EQ (setting.gain, 1.0f);

    IRSetting untouched;
    untouched.irFileName = "kept";
    // A null element leaves every field as it was.
    readIrSetting (untouched, nullptr, {});
    EXPECT_EQ (untouched.irFileName, "kept");
}

TEST (DefinitionReader, DeciphersOnlyWhatWasEncipheredWithTheKey)
{
    // The name holds a two-byte UTF-8 character, to check that text survives the round trip byte
    // for byte.
    const juce::String xml (juce::CharPointer_UTF8 ("<Amp name=\"Ciphered \xc3\xa9\"/>"));
    const auto key = getEditionSettings().definitionKey;
    const auto text = encipherDefinition (xml);

    const auto root = decipherDefinition (text, key);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("name"), juce::CharPointer_UTF8 ("Ciphered \xc3\xa9"));

    juce::MemoryBlock plain (xml.toRawUTF8(), xml.getNumBytesAsUTF8());

    // These candidates cover: empty input, no dot, a dot alone, a header with no body, and leading
    // numbers that are negative, overflow a 64-bit or a 32-bit int, or do not match. They also
    // include a cut body, the wrong key, non-XML content, empty content, unenciphered Base64 and a
    // self-referencing entity. Each must give nullptr.
    const juce::String bad[] = {
        {},
        "garbage",
        ".",
        "16.",
        "-16." + text.fromFirstOccurrenceOf (".", false, false),
        "99999999999." + text.fromFirstOccurrenceOf (".", false, false),
        "2147483648." + text.fromFirstOccurrenceOf (".", false, false),
        text.dropLastCharacters (4),
        "7." + text.fromFirstOccurrenceOf (".", false, false),
        encipherDefinition (xml, "AnotherKey012345"),
        encipherDefinition ("not xml at all"),
        encipherDefinition ({}),
        plain.toBase64Encoding(),
        encipherDefinition ("<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>"),
    };

    for (const auto& candidate : bad)
        EXPECT_EQ (decipherDefinition (candidate, key), nullptr) << candidate;
}

TEST (AmpLoader, LoadsListedDefinitionsInOrderAndSkipsUnreadableOnes)
{
    // Clears earlier user preset files so that the final check on the folder is meaningful.
    removeUserPresetFiles();

    FakeResources resources;
    // The list mixes missing, unreadable, non-XML and binary files, an entry without fileName, a
    // lower-case tag, and Second.tvdf twice. Only First and Second are expected, with Second
    // appearing once.
    resources.add ("amps.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Amps>
  <Amp fileName="First.tvdf"/>
  <Amp fileName="Missing.tvdf"/>
  <Amp fileName="Broken.tvdf"/>
  <amp fileName="Second.tvdf"/>
  <Amp/>
  <Amp fileName="NotXml.tvdf"/>
  <Amp fileName="Second.tvdf"/>
  <Amp fileName="Binary.tvdf"/>
</Amps>)");
    resources.add ("First.tvdf", encipherDefinition ("<Amp name=\"First\"/>").toStdString());
    resources.add ("Broken.tvdf", "48.thisIsNotWhatTheEncoderWrites");
    resources.add ("NotXml.tvdf", encipherDefinition ("just text").toStdString());
    resources.add ("Second.tvdf", encipherDefinition ("<Amp name=\"Second\"><MaxMinSettings><I min=\"-6\"/></MaxMinSettings></Amp>").toStdString());
    // The explicit length of 8 keeps the embedded zero byte in the data.
    resources.add ("Binary.tvdf", std::string ("16.\xff\xfe\x00zz", 8));

    AmpCollection collection;
    collection.loadAmps (resources.lookup());

    ASSERT_EQ (collection.amps.size(), 2u);
    EXPECT_EQ (collection.amps[0]->name, "First");
    EXPECT_EQ (collection.amps[1]->name, "Second");
    EXPECT_FLOAT_EQ (collection.amps[1]->maxMin[0].min, -6.0f);
    EXPECT_EQ (collection.amps[1]->options.filenameSuffix, ".SecondPresetSettings");

    // Loading reads preset files but never creates one.
    EXPECT_FALSE (userPresetFile ("First").getParentDirectory().exists());
}

TEST (AmpLoader, WithoutAnAmpListNothingLoads)
{
    // A missing list, unparsable text and a list with no entries all leave the collection empty
    // even though First.tvdf exists.
    for (const auto& list : { std::string(), std::string ("not xml"), std::string ("<Amps/>") })
    {
        FakeResources resources;
        resources.add ("First.tvdf", encipherDefinition ("<Amp name=\"First\"/>").toStdString());

        if (! list.empty())
            resources.add ("amps.xml", list);

        AmpCollection collection;
        collection.loadAmps (resources.lookup());
        EXPECT_TRUE (collection.amps.empty()) << list;
        // With no amps, getCurrentSoundSettings returns nullptr.
        EXPECT_EQ (collection.getCurrentSoundSettings(), nullptr);
    }

}

TEST (AmpLoader, EveryEmbeddedDefinitionOfThisBuildLoads)
{
    removeUserPresetFiles();

    juce::String listName = getEditionSettings().ampListResource;
    int size = 0;
    // The list named by the edition settings is checked against its embedded resource; builds
    // without it skip the test.
    const auto* list = getEmbeddedResource (listName, size);

    if (list == nullptr)
        GTEST_SKIP() << "no amp list embedded in this build";

    const auto document = juce::parseXML (juce::String::fromUTF8 (list, size));
    ASSERT_NE (document, nullptr);
    ASSERT_GT (document->getNumChildElements(), 0);

    AmpCollection embedded;
    embedded.loadAmps();
    // Each child of the list must yield one amp, so no embedded definition may fail to load.
    EXPECT_EQ ((int) embedded.amps.size(), document->getNumChildElements());

    for (const auto& amp : embedded.amps)
    {
        // A real name and at least one preset show that the definition was read and not left at
        // its defaults.
        EXPECT_NE (amp->name, "Unknown");
        EXPECT_FALSE (amp->presets.empty()) << amp->name;
    }
}

TEST (AmpLoader, FactoryCabinetsKeepTheirPlacesWhenOneIsMissing)
{
    const auto& cabinets = getEditionSettings().factoryCabinets;
    ASSERT_EQ (cabinets.size(), 4u);

    FakeResources resources;
    // Only slots 1 and 3 get data. The byte counts only need to come back unchanged.
    resources.add (cabinets[1].sourceFileName, std::string (144076, 'w'));
    resources.add (cabinets[3].sourceFileName, std::string (145632, 'w'));

    AmpCollection collection;
    collection.loadFactoryIrs (resources.lookup());

    // All four slots remain, in order, with their display names. Missing ones get null data and
    // size 0.
    ASSERT_EQ (collection.factoryIrs.size(), 4u);

    for (size_t i = 0; i < 4; ++i)
    {
        const auto& entry = *collection.factoryIrs[i];
        EXPECT_EQ (entry.displayName, cabinets[i].displayName);
        EXPECT_EQ (entry.data != nullptr, i == 1 || i == 3) << i;
    }

    EXPECT_EQ (collection.factoryIrs[0]->size, 0);
    EXPECT_EQ (collection.factoryIrs[1]->size, 144076);
    EXPECT_EQ (collection.factoryIrs[3]->size, 145632);
}
