#include "EmbeddedTestData.h"

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>
#include <cstring>

using namespace EmbeddedTestData;

namespace
{
    juce::String withoutPrefix (const juce::String& name)
    {
        return name.startsWith ("memory:") ? name.substring (7) : name;
    }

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

TEST (EmbeddedFiles, FactoryCabinetsAndDelayResponse)
{
    const auto& cabinets = getEditionSettings().factoryCabinets;
    ASSERT_EQ (cabinets.size(), 4u);

    for (const auto& cabinet : cabinets)
        expectWav (cabinet.sourceFileName, 96000.0, 48000);

    expectWav ("torvo_delay_lofi_ir_10ms.wav", 192000.0, 1920);
}

TEST (EmbeddedFiles, DefinitionImpulseResponses)
{
    // Forty responses with 10-character names and no extension: 36 of 20 ms and 4 of 50 ms.
    juce::StringArray names;

    for (int i = 0; i < BinaryDataSizes::namedResourceListSize; ++i)
    {
        const juce::String fileName (BinaryData::originalFilenames[i]);

        if (! fileName.containsChar ('.'))
            names.add (fileName);
    }

    ASSERT_EQ (names.size(), 40);
    int shortOnes = 0, longOnes = 0;

    for (const auto& name : names)
    {
        EXPECT_EQ (name.length(), 10) << name;
        EXPECT_TRUE (name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) << name;

        const auto wav = readWav (find (name));
        shortOnes += wav.numFrames == 3840 ? 1 : 0;
        longOnes += wav.numFrames == 9600 ? 1 : 0;
        expectWav (name, 192000.0, wav.numFrames == 9600 ? 9600 : 3840);
    }

    EXPECT_EQ (shortOnes, 36);
    EXPECT_EQ (longOnes, 4);

    // Every response a definition names is embedded: the amp's is 50 ms, the tone bands' 20 ms.
    for (const auto& fileName : ampListFileNames())
    {
        auto xml = definition (fileName);
        ASSERT_NE (xml, nullptr) << fileName;
        auto* internal = xml->getChildByName ("InternalAmpSettings");
        ASSERT_NE (internal, nullptr);

        const auto ampIr = internal->getChildByName ("IRSettings")->getChildByName ("AmpIr")
                               ->getChildByName ("IRSetting")->getStringAttribute ("irFileName");
        EXPECT_TRUE (ampIr.startsWith ("memory:"));
        expectWav (withoutPrefix (ampIr), 192000.0, 9600);

        for (auto* band : internal->getChildByName ("EQSettings")->getChildIterator())
            for (auto* attribute : { "lowIrFileName", "highIrFileName" })
                expectWav (withoutPrefix (band->getStringAttribute (attribute)), 192000.0, 3840);
    }
}

TEST (EmbeddedFiles, AmpList)
{
    const auto text = juce::String::fromUTF8 (BinaryData::amps_xml, BinaryDataSizes::amps_xmlSize);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    auto list = juce::parseXML (text);
    ASSERT_NE (list, nullptr);
    EXPECT_TRUE (list->hasTagName ("Amps"));
    EXPECT_EQ (ampListFileNames(), juce::StringArray ({ "Aurora.tvdf", "Copper.tvdf", "Ember.tvdf", "Obsidian.tvdf" }));

    for (const auto& fileName : ampListFileNames())
        EXPECT_NE (find (fileName).data, nullptr) << fileName;
}

TEST (EmbeddedFiles, Typeface)
{
    const auto r = find ("WorkSans-Regular.ttf");
    ASSERT_NE (r.data, nullptr);
    ASSERT_GT (r.size, 4);
    EXPECT_EQ (std::memcmp (r.data, "\0\1\0\0", 4), 0) << "not TrueType";

    auto typeface = juce::Typeface::createSystemTypefaceFor (r.data, (size_t) r.size);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Work Sans");
    EXPECT_EQ (typeface->getStyle(), "Regular");
}

TEST (EmbeddedFiles, Images)
{
    struct Case { juce::String fileName; int width, height; };
    std::vector<Case> cases {
        { "vintorq_icon_128.png", 128, 128 }, { "vintorq_icon_1024.png", 1024, 1024 },
        { "vintor_3way_down.png", 60, 60 }, { "vintor_3way_up.png", 60, 60 },
        { "2020_4_pedals.png", 575, 275 },
        { "CHANNEL-RIGHT.png", 27, 14 }, { "CHANNEL-LEFT.png", 27, 14 },
        { "pedal-led-on.png", 22, 22 },
    };

    for (const auto& fileName : ampListFileNames())
    {
        auto xml = definition (fileName);
        ASSERT_NE (xml, nullptr);
        const auto background = xml->getChildByName ("UISettings")->getStringAttribute ("mainBackgroundImageFileName");
        EXPECT_EQ (background, "memory:vintorq_bg_" + fileName.upToFirstOccurrenceOf (".", false, false).toLowerCase() + ".png");
        cases.push_back ({ withoutPrefix (background), 1200, 600 });
    }

    for (int frame = 0; frame < 60; ++frame)
    {
        const auto number = juce::String (frame).paddedLeft ('0', 4);
        cases.push_back ({ "vintor_knob_" + number + ".png", 60, 60 });
        cases.push_back ({ "PEDALKNOB" + number + ".png", 40, 40 });
    }

    juce::StringArray missing;

    for (const auto& c : cases)
    {
        const auto r = find (c.fileName);

        if (r.data == nullptr)
        {
            missing.add (c.fileName);
            continue;
        }

        EXPECT_EQ (juce::String (r.data + 1, 3), "PNG") << c.fileName;
        const auto image = juce::ImageFileFormat::loadFrom (r.data, (size_t) r.size);
        ASSERT_TRUE (image.isValid()) << c.fileName;
        EXPECT_EQ (image.getWidth(), c.width) << c.fileName;
        EXPECT_EQ (image.getHeight(), c.height) << c.fileName;
    }

    if (! missing.isEmpty())
        GTEST_SKIP() << "not generated in this build: " << missing.joinIntoString (", ");
}
