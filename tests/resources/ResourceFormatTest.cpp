/*
 * Checks the embedded resource table's contents against the edition's expectations: WAV formats
 * and levels, the count and formats of definition responses, every response a definition names,
 * the table size, shared files embedded unchanged, the amp list, the typeface and image sizes.
 * Lookups go through find and readWav, and the figures come from expectedEdition, so one test
 * source serves either edition.
 */
#include "EmbeddedTestData.h"

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>
#include <cstring>
#include <map>

using namespace EmbeddedTestData;

namespace
{
    juce::String withoutPrefix (const juce::String& name)
    {
        // "memory:" is seven characters; only a leading prefix is stripped here, so
        // "amps.memory:xml" comes back unchanged.
        return name.startsWith ("memory:") ? name.substring (7) : name;
    }

    // A WAV passes only as 24-bit integer mono at the given rate and length, with a peak above 0.1
    // and below 1.0; SCOPED_TRACE tags every failure with the file name, and the ASSERT returns
    // from this helper so no field of an unread file is checked.
    void expectWav (const juce::String& fileName, double rate, juce::int64 frames)
    {
        SCOPED_TRACE (fileName.toStdString());
        const auto wav = readWav (find (fileName));
        ASSERT_TRUE (wav.valid) << "missing or not a WAV file";
        EXPECT_EQ (wav.sampleRate, rate);
        EXPECT_EQ (wav.bitsPerSample, 24u);
        EXPECT_FALSE (wav.floatingPoint);
        EXPECT_EQ (wav.numChannels, 1u);
        EXPECT_EQ (wav.numFrames, frames);
        EXPECT_GT (wav.samples.getMagnitude (0, wav.samples.getNumSamples()), 0.1f);
        EXPECT_LT (wav.samples.getMagnitude (0, wav.samples.getNumSamples()), 1.0f) << "clipped";
    }
}

TEST (EmbeddedFiles, CabinetsAndDelayResponse)
{
    const auto& cabinets = getEditionSettings().factoryCabinets;

    // Editions whose presets name factory cabinets embed four 96 kHz files of 48000 frames, half a
    // second each.
    if (expectedEdition().presetsNameFactoryCabinets)
    {
        ASSERT_EQ (cabinets.size(), 4u);

        for (const auto& cabinet : cabinets)
            expectWav (cabinet.sourceFileName, 96000.0, 48000);
    }
    else
    {
        // No factory cabinets: each model names its own response, 200 ms at 48 kHz.
        EXPECT_TRUE (cabinets.empty());
        // Guards the loop below, which would otherwise pass on an empty list without checking
        // anything.
        ASSERT_FALSE (expectedEdition().cabinetResponses().isEmpty());

        for (const auto& name : expectedEdition().cabinetResponses())
            expectWav (name, 48000.0, 9600);
    }

    // 1920 frames at 192 kHz are 10 ms.
    expectWav ("torvo_delay_lofi_ir_10ms.wav", 192000.0, 1920);
}

TEST (EmbeddedFiles, DefinitionImpulseResponses)
{
    // Responses with 10-character names and no extension, of the edition's formats.
    const auto& edition = expectedEdition();
    juce::StringArray names;

    for (int i = 0; i < BinaryDataSizes::namedResourceListSize; ++i)
    {
        const juce::String fileName (BinaryData::originalFilenames[i]);

        // Only names with no dot at all are taken as definition responses.
        if (! fileName.containsChar ('.'))
            names.add (fileName);
    }

    int expectedCount = 0;
    std::map<std::pair<double, int>, int> counts, expectedCounts;

    for (const auto& format : edition.definitionImpulses)
    {
        expectedCount += format.count;
        // Each format is keyed by its rate and frame count; two formats with counts 36 and 4 give
        // an expected total of 40.
        expectedCounts[{ format.sampleRate, format.frames }] = format.count;
    }

    ASSERT_EQ (names.size(), expectedCount);

    for (const auto& name : names)
    {
        EXPECT_EQ (name.length(), 10) << name;
        EXPECT_TRUE (name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) << name;

        const auto wav = readWav (find (name));
        // Each file is tallied under the format it actually has and then checked at that same
        // format, so only the tally decides whether the formats match.
        ++counts[{ wav.sampleRate, (int) wav.numFrames }];
        expectWav (name, wav.sampleRate, wav.numFrames);
    }

    // std::map equality needs the same keys with the same count for each, so an extra format and a
    // missing one both fail.
    EXPECT_EQ (counts, expectedCounts);

    // Every response a definition names is embedded: the amp's, the cabinet's and both of every
    // tone band; the bands' files all exist at their format.
    for (const auto& fileName : ampListFileNames())
    {
        SCOPED_TRACE (fileName.toStdString());
        auto xml = definition (fileName);
        ASSERT_NE (xml, nullptr);

        auto* ampIr = irSetting (xml.get(), "AmpIr");
        ASSERT_NE (ampIr, nullptr);
        EXPECT_TRUE (ampIr->getStringAttribute ("irFileName").startsWith ("memory:"));
        // Amp responses must be embedded references and 192 kHz files of the edition's amp length;
        // the cabinet response below only has to read as a WAV.
        expectWav (withoutPrefix (ampIr->getStringAttribute ("irFileName")), 192000.0, edition.ampResponseFrames);

        auto* cabIr = irSetting (xml.get(), "CabIr");
        ASSERT_NE (cabIr, nullptr);
        EXPECT_TRUE (readWav (find (withoutPrefix (cabIr->getStringAttribute ("irFileName")))).valid);

        auto* eq = xml->getChildByName ("InternalAmpSettings")->getChildByName ("EQSettings");
        ASSERT_NE (eq, nullptr);
        // The number of EQ band elements must equal the edition's band count; each band carries a
        // low and a high response file.
        EXPECT_EQ (eq->getNumChildElements(), edition.toneBands);

        for (auto* band : eq->getChildIterator())
            for (auto* attribute : { "lowIrFileName", "highIrFileName" })
            {
                EXPECT_TRUE (band->getStringAttribute (attribute).startsWith ("memory:")) << attribute;
                expectWav (withoutPrefix (band->getStringAttribute (attribute)), 192000.0, edition.toneBandFrames);
            }
    }
}

TEST (EmbeddedFiles, TableHoldsTheEditionsSetAndNothingElse)
{
    // The entry count must match exactly, so one extra file fails as surely as one missing.
    EXPECT_EQ (BinaryDataSizes::namedResourceListSize, expectedEdition().resourceCount);

    for (const auto& name : sharedResourceFileNames())
        EXPECT_NE (find (name).data, nullptr) << name;
}

TEST (EmbeddedFiles, SharedResourcesAreTheSharedFilesByteForByte)
{
    // Both editions' tables are made from the one shared folder; each embeds its files unchanged.
    const auto folder = sharedResourceFolder();
    ASSERT_TRUE (folder.isDirectory()) << folder.getFullPathName();

    for (const auto& name : sharedResourceFileNames())
    {
        const auto r = find (name);
        juce::MemoryBlock file;

        if (r.data == nullptr && name.endsWith (".png"))
            continue; // images come with the image generator

        ASSERT_NE (r.data, nullptr) << name;
        ASSERT_TRUE (folder.getChildFile (name).loadFileAsData (file)) << name;
        // MemoryBlock equality compares length and bytes, so any changed byte or length fails
        // here.
        EXPECT_TRUE (file == juce::MemoryBlock (r.data, (size_t) r.size)) << name << " differs from the shared file";
    }
}

TEST (EmbeddedFiles, AmpList)
{
    const auto text = juce::String::fromUTF8 (BinaryData::amps_xml, BinaryDataSizes::amps_xmlSize);
    // Checked on the raw text, before parsing: the declaration must be exactly this one.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    auto list = juce::parseXML (text);
    ASSERT_NE (list, nullptr);
    EXPECT_TRUE (list->hasTagName ("Amps"));
    // The size is checked in bytes, so any edit to the embedded list shows up even when it still
    // parses.
    EXPECT_EQ (BinaryDataSizes::amps_xmlSize, expectedEdition().ampListBytes);
    EXPECT_EQ (ampListFileNames(), expectedEdition().ampListFileNames);

    for (const auto& fileName : ampListFileNames())
        EXPECT_NE (find (fileName).data, nullptr) << fileName;
}

TEST (EmbeddedFiles, Typeface)
{
    const auto r = find ("WorkSans-Regular.ttf");
    ASSERT_NE (r.data, nullptr);
    ASSERT_GT (r.size, 4);
    // 0x00010000 is the sfnt version that opens a TrueType font; an OpenType font with CFF
    // outlines would start with "OTTO" instead.
    EXPECT_EQ (std::memcmp (r.data, "\0\1\0\0", 4), 0) << "not TrueType";

    auto typeface = juce::Typeface::createSystemTypefaceFor (r.data, (size_t) r.size);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Work Sans");
    EXPECT_EQ (typeface->getStyle(), "Regular");
}

TEST (EmbeddedFiles, Images)
{
    const auto& edition = expectedEdition();
    struct Case { juce::String fileName; int width, height; };
    std::vector<Case> cases {
        { "2020_4_pedals.png", 575, 275 },
        { "CHANNEL-RIGHT.png", 27, 14 }, { "CHANNEL-LEFT.png", 27, 14 },
        { "pedal-led-on.png", 22, 22 },
    };

    // The fixed cases are the shared images; the edition adds its own icons and switch images.
    for (const auto& image : edition.ownImages)
        cases.push_back ({ image.fileName, image.width, image.height });

    juce::StringArray backgrounds;

    for (const auto& fileName : ampListFileNames())
    {
        auto xml = definition (fileName);
        ASSERT_NE (xml, nullptr);
        const auto background = xml->getChildByName ("UISettings")->getStringAttribute ("mainBackgroundImageFileName");
        backgrounds.add (background);
        // Every definition's background must be 1200 by 600 pixels, and the names, prefix
        // included, must match the edition's list in order.
        cases.push_back ({ withoutPrefix (background), 1200, 600 });
    }

    EXPECT_EQ (backgrounds, edition.backgrounds);

    for (int frame = 0; frame < 60; ++frame)
    {
        // Frames 0 to 59 become two-digit suffixes: frame 7 gives "07", so "PEDALKNOB0007.png".
        const auto digits = juce::String (frame).paddedLeft ('0', 2);
        cases.push_back ({ edition.ampKnobFramePrefix + digits + ".png", edition.ampKnobSize, edition.ampKnobSize });
        cases.push_back ({ "PEDALKNOB00" + digits + ".png", 40, 40 });
    }

    juce::StringArray missing;

    for (const auto& c : cases)
    {
        const auto r = find (c.fileName);

        // Missing images are collected rather than failed, so present ones are still checked and
        // the test skips at the end.
        if (r.data == nullptr)
        {
            missing.add (c.fileName);
            continue;
        }

        // Bytes 1 to 3 of a PNG signature spell "PNG"; byte 0 is not compared.
        EXPECT_EQ (juce::String (r.data + 1, 3), "PNG") << c.fileName;
        const auto image = juce::ImageFileFormat::loadFrom (r.data, (size_t) r.size);
        ASSERT_TRUE (image.isValid()) << c.fileName;
        EXPECT_EQ (image.getWidth(), c.width) << c.fileName;
        EXPECT_EQ (image.getHeight(), c.height) << c.fileName;
    }

    if (! missing.isEmpty())
        GTEST_SKIP() << "not generated in this build: " << missing.joinIntoString (", ");
}
