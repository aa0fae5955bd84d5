/*
 * Checks the embedded table's two indexes and their lookups. Each resource name must follow from
 * its file name by a fixed rule and be unique, down to its hash. getNamedResource must find each
 * name, zero the size on a miss and return a stable address. getEmbeddedResource must find by file
 * name once a "memory:" prefix is removed. The two lookups, the data constants and the knob frame
 * names must all agree.
 */
#include "EmbeddedTestData.h"

#include <gtest/gtest.h>
#include <set>

using namespace EmbeddedTestData;

namespace
{
    // The naming rule: blanks and dots become "_", other non-identifier characters are dropped,
    // and a leading digit gets "_" in front.
    std::string resourceNameFor (const std::string& fileName)
    {
        std::string name;

        // Characters are read as unsigned char, so bytes above 127 fail every range test and are
        // dropped.
        for (unsigned char c : fileName)
        {
            // "pedal-led-on.png": the hyphens are dropped and the dot becomes "_", giving
            // "pedalledon_png".
            if (c == ' ' || c == '.')
                name += '_';
            else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
                name += (char) c;
        }

        // Only a digit left first after filtering gets the underscore; an empty result stays
        // empty.
        if (! name.empty() && name[0] >= '0' && name[0] <= '9')
            name = "_" + name;

        return name;
    }

    // A 31-multiplier string hash in 32-bit unsigned arithmetic that wraps on overflow; each char
    // goes through signed char first, so bytes above 127 add as negative values. Example: "ab"
    // gives 97 * 31 + 98 = 3105.
    juce::uint32 hashOf (const char* name)
    {
        juce::uint32 hash = 0;

        for (; *name != 0; ++name)
            hash = hash * 31 + (juce::uint32) (juce::int32) (signed char) *name;

        return hash;
    }
}

TEST (ResourceTable, NamesFollowTheNamingRuleAndAreUnique)
{
    ASSERT_GT (BinaryDataSizes::namedResourceListSize, 0);
    std::set<std::string> fileNames, resourceNames;
    // Seeding with the empty name's hash, which is 0, makes any resource name that hashes to 0
    // fail as well.
    std::set<juce::uint32> hashes { hashOf ("") };

    for (int i = 0; i < BinaryDataSizes::namedResourceListSize; ++i)
    {
        const std::string fileName = BinaryData::originalFilenames[i];
        const std::string resourceName = BinaryData::namedResourceList[i];
        // Each entry must match the rule, and no file name, resource name or hash may repeat;
        // insert's second is false for a duplicate.
        EXPECT_EQ (resourceName, resourceNameFor (fileName)) << fileName;
        EXPECT_TRUE (fileNames.insert (fileName).second) << fileName;
        EXPECT_TRUE (resourceNames.insert (resourceName).second) << resourceName;
        EXPECT_TRUE (hashes.insert (hashOf (resourceName.c_str())).second) << resourceName << " shares a hash";
    }

    EXPECT_EQ (resourceNameFor ("pedal-led-on.png"), "pedalledon_png");
    EXPECT_EQ (resourceNameFor ("2020_4_pedals.png"), "_2020_4_pedals_png");
}

TEST (ResourceTable, LookupByResourceName)
{
    // 123 is a sentinel: a hit must overwrite it with the entry's size and each miss must reset it
    // to 0.
    int size = 123;
    EXPECT_EQ (BinaryData::getNamedResource ("amps_xml", size), BinaryData::amps_xml);
    EXPECT_EQ (size, BinaryDataSizes::amps_xmlSize);

    // Lookup is by exact resource name: the file name, another case, the empty name and a longer
    // name all miss.
    for (const char* missing : { "amps.xml", "AMPS_XML", "", "amps_xml_" })
    {
        size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (missing, size), nullptr) << missing;
        EXPECT_EQ (size, 0) << missing;
    }

    size = 123;
    // A null name is a miss as well and still zeroes the size.
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);

    // Every entry is found by its resource name, with a stable address.
    for (int i = 0; i < BinaryDataSizes::namedResourceListSize; ++i)
    {
        int first = 0, second = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], first);
        EXPECT_NE (data, nullptr) << BinaryData::namedResourceList[i];
        EXPECT_GT (first, 0);
        // A second lookup must return the same pointer and size, so callers may keep the address.
        EXPECT_EQ (BinaryData::getNamedResource (BinaryData::namedResourceList[i], second), data);
        EXPECT_EQ (first, second);
    }
}

TEST (ResourceTable, LookupBySourceFileName)
{
    // getEmbeddedResource takes the name by reference and removes its first "memory:" wherever it
    // stands, even on a miss; nameAfter is the name left behind.
    struct Case { const char* name; bool found; const char* nameAfter; };
    const Case cases[] = {
        { "amps.xml",                true,  "amps.xml" },
        { "memory:amps.xml",         true,  "amps.xml" },
        { "amps.memory:xml",         true,  "amps.xml" },         // removed wherever it stands
        { "AMPS.XML",                false, "AMPS.XML" },
        { "amps_xml",                false, "amps_xml" },
        { "memory:AMPS.XML",         false, "AMPS.XML" },
        { "Memory:amps.xml",         false, "Memory:amps.xml" },  // the prefix is case-sensitive
        { "memory:memory:amps.xml",  false, "memory:amps.xml" },  // only the first goes
        { "memory:",                 false, "" },
        { "",                        false, "" },
        { " amps.xml",               false, " amps.xml" },
    };

    for (const auto& c : cases)
    {
        juce::String name (c.name);
        int size = 77;
        const auto* data = getEmbeddedResource (name, size);

        if (c.found)
        {
            EXPECT_EQ (data, BinaryData::amps_xml) << c.name;
            EXPECT_EQ (size, BinaryDataSizes::amps_xmlSize) << c.name;
        }
        else
        {
            EXPECT_EQ (data, nullptr) << c.name;
            EXPECT_EQ (size, 77) << c.name << ": a miss leaves the size alone";
        }

        EXPECT_EQ (name, juce::String (c.nameAfter)) << c.name;
    }
}

TEST (ResourceTable, BothLookupsAgreeForEveryEntry)
{
    for (int i = 0; i < BinaryDataSizes::namedResourceListSize; ++i)
    {
        int byName = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], byName);
        // The prefixed file name goes through the file-name lookup, which must land on the very
        // same bytes and size as the resource-name lookup.
        const auto r = find (juce::String ("memory:") + juce::String::fromUTF8 (BinaryData::originalFilenames[i]));
        EXPECT_EQ (r.data, data) << BinaryData::originalFilenames[i];
        EXPECT_EQ (r.size, byName);
    }
}

TEST (ResourceTable, SharedDataConstantsMatchTheTable)
{
    struct Case { const char* fileName; const char* data; int size; };
    const Case cases[] = {
        { "torvo_delay_lofi_ir_10ms.wav", BinaryData::torvo_delay_lofi_ir_10ms_wav, BinaryDataSizes::torvo_delay_lofi_ir_10ms_wavSize },
        { "WorkSans-Regular.ttf", BinaryData::WorkSansRegular_ttf, BinaryDataSizes::WorkSansRegular_ttfSize },
        { "amps.xml", BinaryData::amps_xml, BinaryDataSizes::amps_xmlSize },
        { "2020_4_pedals.png", BinaryData::_2020_4_pedals_png, BinaryDataSizes::_2020_4_pedals_pngSize },
        { "CHANNEL-RIGHT.png", BinaryData::CHANNELRIGHT_png, BinaryDataSizes::CHANNELRIGHT_pngSize },
        { "CHANNEL-LEFT.png", BinaryData::CHANNELLEFT_png, BinaryDataSizes::CHANNELLEFT_pngSize },
        { "pedal-led-on.png", BinaryData::pedalledon_png, BinaryDataSizes::pedalledon_pngSize },
    };

    for (const auto& c : cases)
    {
        const auto r = find (c.fileName);

        if (r.data == nullptr && juce::String (c.fileName).endsWith (".png"))
            continue; // images come with the image generator

        // Pointers are compared, not contents: each constant must be the table's own entry.
        EXPECT_EQ (r.data, c.data) << c.fileName;
        EXPECT_EQ (r.size, c.size) << c.fileName;
        EXPECT_GT (c.size, 0) << c.fileName;
    }
}

TEST (ResourceTable, KnobFrameNamesFindTheirFrames)
{
    // If the first pedal knob frame is absent the images were not generated, and the test skips.
    if (find ("PEDALKNOB0000.png").data == nullptr)
        GTEST_SKIP() << "the knob images are not generated in this build";

    for (const juce::String family : { juce::String ("PEDALKNOB00"), expectedEdition().ampKnobFramePrefix })
    {
        // The first, a middle and the last of the 60 frames.
        for (int frame : { 0, 7, 59 })
        {
            const auto number = juce::String (frame).paddedLeft ('0', 2);
            int size = 0;
            // The resource name is the file name with its dot as "_", e.g. "PEDALKNOB0007_png" for
            // "PEDALKNOB0007.png".
            const auto* byName = BinaryData::getNamedResource ((family + number + "_png").toRawUTF8(), size);
            const auto byFile = find (family + number + ".png");
            EXPECT_NE (byName, nullptr) << family << number;
            EXPECT_EQ (byName, byFile.data) << family << number;
        }
    }
}
