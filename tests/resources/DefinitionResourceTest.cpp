/*
 * Checks the enciphered amp definitions embedded in the edition this test program links. A
 * definition resource is a decimal byte count, a dot and base-64 text. decipherDefinition turns it
 * back into XML, which must equal the readable source found under TORVO_SOURCE_DIR and must hold
 * the elements and attribute ranges checked below. The amp list and expectedEdition() decide which
 * files are checked and how many models, bands, input types and preset parameters they must have.
 */
#include "EmbeddedTestData.h"
#include "Parameters.h"

#include <gtest/gtest.h>
#include <set>

using namespace EmbeddedTestData;

TEST (AmpDefinitions, DecipherToTheirReadableSources)
{
    // Stops with a clear message when the readable sources cannot be reached, instead of failing
    // on each file.
    ASSERT_TRUE (resourceSources().isDirectory()) << "TORVO_SOURCE_DIR must point at the source tree";

    for (const auto& fileName : ampListFileNames())
    {
        SCOPED_TRACE (fileName.toStdString());
        const auto r = find (fileName);
        ASSERT_NE (r.data, nullptr);

        // Base-64 form: byte count, ".", then the 6-bit text; the count covers whole Blowfish blocks.
        const auto text = juce::String::fromUTF8 (r.data, r.size);
        // The count before the first dot must be a whole number of 8-byte cipher blocks: 4096
        // passes and 4100 fails.
        const auto count = text.upToFirstOccurrenceOf (".", false, false);
        ASSERT_TRUE (count.containsOnly ("0123456789") && count.isNotEmpty());
        EXPECT_EQ (count.getIntValue() % 8, 0);
        // Only digits, the dot, letters, plus and minus may appear, so padding, whitespace or a
        // slash fails the check.
        EXPECT_TRUE (text.containsOnly ("0123456789.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-"));

        // A resource named X.tvdf is compared with definitions/X.xml inside the edition's source
        // folder.
        const auto source = resourceSources().getChildFile ("definitions")
                                .getChildFile (fileName.upToLastOccurrenceOf (".tvdf", false, false) + ".xml");
        juce::MemoryBlock sourceBytes;
        ASSERT_TRUE (source.loadFileAsData (sourceBytes));

        const auto plain = decipherDefinition (r);
        // The exact text comparison comes first. The parsed comparison, with attribute order
        // significant, then reports structural mismatches on their own.
        EXPECT_EQ (plain, sourceBytes.toString()) << "deciphers to other text than its source";

        auto parsed = juce::parseXML (plain);
        auto expected = juce::parseXML (source);
        ASSERT_NE (parsed, nullptr);
        ASSERT_NE (expected, nullptr);
        EXPECT_TRUE (parsed->isEquivalentTo (expected.get(), false));
    }
}

// Deciphering the first listed definition with a key other than the edition's must not give
// parseable XML.
TEST (AmpDefinitions, WrongKeyGivesNoDefinition)
{
    const auto r = find (expectedEdition().ampListFileNames[0]);
    ASSERT_NE (r.data, nullptr);

    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding (juce::String::fromUTF8 (r.data, r.size));
    const char wrongKey[] = "0123456789abcdef";
    juce::BlowFish (wrongKey, 16).decrypt (bytes);
    EXPECT_EQ (juce::parseXML (bytes.toString()), nullptr);
}

TEST (AmpDefinitions, FourModelsWithEveryReaderElement)
{
    const auto& edition = expectedEdition();
    // Every edition must have exactly four models. Each must be named after its file without the
    // .tvdf extension.
    ASSERT_EQ (edition.ampListFileNames.size(), 4);
    std::set<int> inputTypes;

    for (const auto& fileName : edition.ampListFileNames)
    {
        const auto model = fileName.upToLastOccurrenceOf (".tvdf", false, false);
        SCOPED_TRACE (model.toStdString());
        auto xml = definition (fileName);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("name"), model);

        auto* ranges = xml->getChildByName ("MaxMinSettings");
        ASSERT_NE (ranges, nullptr);
        // There must be exactly three range entries, each with min strictly below max.
        ASSERT_EQ (ranges->getNumChildElements(), 3);

        for (auto* range : ranges->getChildIterator())
            EXPECT_LT (range->getDoubleAttribute ("min"), range->getDoubleAttribute ("max"));

        auto* internal = xml->getChildByName ("InternalAmpSettings");
        ASSERT_NE (internal, nullptr);
        // A missing inputType is stored as -1, which cannot belong to the edition's expected set.
        inputTypes.insert (internal->getIntAttribute ("inputType", -1));

        for (auto* multiplier : { "masterMultiplierOff", "masterMultiplier025", "masterMultiplier050",
                                  "masterMultiplier075", "masterMultiplier100" })
            EXPECT_TRUE (internal->hasAttribute (multiplier)) << multiplier;

        auto* tubes = internal->getChildByName ("TubeSettings");
        ASSERT_NE (tubes, nullptr);
        // One to four preamp tubes are in use, but the list below must still hold four entries.
        const auto amount = tubes->getIntAttribute ("amountOfPreampTubes");
        EXPECT_GE (amount, 1);
        EXPECT_LE (amount, 4);

        auto* preamp = tubes->getChildByName ("PreAmpTubes");
        ASSERT_NE (preamp, nullptr);
        ASSERT_EQ (preamp->getNumChildElements(), 4);

        for (auto* tube : preamp->getChildIterator())
        {
            EXPECT_GE (tube->getIntAttribute ("tubeType", -1), 0);
            // Tube types 0 to 11 are preamp curves and 12 to 23 are power curves, so each stage
            // must stay in its own range.
            EXPECT_LE (tube->getIntAttribute ("tubeType", -1), 11) << "preamp stages use preamp curves";
            EXPECT_GT (tube->getDoubleAttribute ("rk"), 0.0);
            EXPECT_GT (tube->getDoubleAttribute ("rp"), 0.0);
        }

        auto* power = tubes->getChildByName ("PowerAmpTube");
        ASSERT_NE (power, nullptr);
        ASSERT_NE (power->getChildByName ("TubeSetting"), nullptr);
        EXPECT_GE (power->getChildByName ("TubeSetting")->getIntAttribute ("tubeType"), 12) << "power curves are 12 to 23";
        EXPECT_LE (power->getChildByName ("TubeSetting")->getIntAttribute ("tubeType"), 23);

        auto* irs = internal->getChildByName ("IRSettings");
        ASSERT_NE (irs, nullptr);

        for (auto* stage : { "CabIr", "AmpIr" })
        {
            ASSERT_NE (irs->getChildByName (stage), nullptr) << stage;
            auto* setting = irs->getChildByName (stage)->getChildByName ("IRSetting");
            ASSERT_NE (setting, nullptr) << stage;
            EXPECT_TRUE (setting->hasAttribute ("gain")) << stage;
            // The response named by each stage must resolve to an embedded resource through find.
            EXPECT_NE (find (setting->getStringAttribute ("irFileName")).data, nullptr) << stage;
        }

        auto* eq = internal->getChildByName ("EQSettings");
        ASSERT_NE (eq, nullptr);
        // The band count depends on the edition. Each band names a low and a high response and
        // carries its two gains.
        EXPECT_EQ (eq->getNumChildElements(), edition.toneBands) << "bass, middle, treble, presence (, depth)";

        for (auto* band : eq->getChildIterator())
            for (auto* attribute : { "lowIrFileName", "highIrFileName", "gain", "realisticGain" })
                EXPECT_TRUE (band->hasAttribute (attribute)) << attribute;
    }

    // Taken together, the four models must cover exactly the edition's set of input types.
    EXPECT_EQ (inputTypes, edition.inputTypes) << "one model per input-filter kind";
}

// Every factory preset must set each of the edition's parameter ids exactly once. Values must lie
// in 0 to 1, or 0 to 2 for the cabinet position. Each model must offer Clean, Crunch and Lead
// presets and a valid default index.
TEST (AmpDefinitions, FactoryPresetsSetEveryParameter)
{
    const auto& edition = expectedEdition();
    const auto& parameterIds = edition.presetParameterIds;
    ASSERT_FALSE (parameterIds.empty());

    for (const auto& fileName : ampListFileNames())
    {
        SCOPED_TRACE (fileName.toStdString());
        auto xml = definition (fileName);
        ASSERT_NE (xml, nullptr);
        auto* presets = xml->getChildByName ("Presets");
        ASSERT_NE (presets, nullptr);

        juce::StringArray names;

        for (auto* preset : presets->getChildIterator())
        {
            names.add (preset->getStringAttribute ("name"));

            // Editions whose presets name factory cabinets store an index into the edition's
            // factory cabinet list. In the other editions the only attribute is the name.
            if (edition.presetsNameFactoryCabinets)
            {
                const auto cabinet = preset->getIntAttribute ("factoryCabIrIndex", -1);
                EXPECT_GE (cabinet, 0);
                EXPECT_LT (cabinet, (int) getEditionSettings().factoryCabinets.size());
            }
            else
            {
                // Name and parameter state only: the cabinet position is a parameter.
                EXPECT_EQ (preset->getNumAttributes(), 1) << names.strings.getLast();
            }

            auto* state = preset->getFirstChildElement();
            ASSERT_NE (state, nullptr);
            // The first child must be the saved parameter state, with the tag parameterStateType.
            EXPECT_EQ (state->getTagName(), parameterStateType);

            std::set<juce::String> seen;

            for (auto* param : state->getChildIterator())
            {
                EXPECT_EQ (param->getTagName(), "PARAM");
                const auto id = param->getStringAttribute ("id");
                EXPECT_TRUE (parameterIds.count (id) == 1) << id;
                // std::set::insert reports false for an id already seen, which fails the preset.
                EXPECT_TRUE (seen.insert (id).second) << id << " twice";
                EXPECT_TRUE (param->hasAttribute ("value")) << id;
                const auto value = param->getDoubleAttribute ("value", -1.0);
                EXPECT_GE (value, 0.0) << id;
                EXPECT_LE (value, id == "cabSim_type" ? 2.0 : 1.0) << id;  // the cabinet position is 0 to 2
            }

            // Set equality catches ids that are missing. The checks above catch unknown and
            // repeated ids.
            EXPECT_EQ (seen, parameterIds) << names.strings.getLast();
        }

        for (auto* kind : { "Clean", "Crunch", "Lead" })
            EXPECT_TRUE (names.contains (kind)) << kind;

        // A missing index reads as -1, which fails the lower bound.
        const auto defaultIndex = presets->getIntAttribute ("defaultPresetIndex", -1);
        EXPECT_GE (defaultIndex, 0);
        EXPECT_LT (defaultIndex, names.size());
    }
}
