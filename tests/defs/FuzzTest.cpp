/*
 * Feeds randomly mutated bytes from valid seeds to the processor's state restore, the user preset
 * reader, the plain and enciphered definition readers, and amp list loading. The fixed
 * juce::Random seeds make every run repeat the same inputs. The tests pass if nothing crashes and
 * the processor's parameters and saved state stay valid afterwards.
 */
#include "DefinitionReader.h"
#include "StoredXml.h"
#include "TestDefinitions.h"
#include "TorvoAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // Flips, drops, repeats and inserts bytes, or cuts the end off.
    std::string mutate (const std::string& source, juce::Random& random)
    {
        auto bytes = source;
        // Between one and six edits per blob; the loop stops early if the bytes run out.
        const auto edits = 1 + random.nextInt (6);

        for (int e = 0; e < edits && ! bytes.empty(); ++e)
        {
            const auto at = (size_t) random.nextInt ((int) bytes.size());

            switch (random.nextInt (6))
            {
                // Case 0 writes a random byte; case 1 flips one bit.
                case 0:  bytes[at] = (char) random.nextInt (256); break;
                case 1:  bytes[at] = (char) (bytes[at] ^ (1 << random.nextInt (8))); break;
                // Erases up to 15 bytes; erase stops at the end of the string.
                case 2:  bytes.erase (at, (size_t) random.nextInt (16)); break;
                // Repeats up to 31 bytes that start at the same position, clipped at the end.
                case 3:  bytes.insert (at, bytes.substr (at, (size_t) random.nextInt (32))); break;
                // The 12-byte literal holds these 11 characters plus its terminator, one of them
                // an embedded zero byte, so index 0..10 always hits a character.
                case 4:  bytes.insert (at, 1, "<>\"&/=;#\0\xc3\xff"[random.nextInt (11)]); break;
                default: bytes.resize (at); break;
            }
        }

        return bytes;
    }

    std::string validState()
    {
        // A processor with a custom IR path set, so the saved state carries a path string for the
        // mutations to hit.
        TorvoAudioProcessor processor;
        processor.getAmpCollection().customIrFilename = "/home/me/Music/cab.wav";
        // The second edition stores the amp model's own file instead.
        if (const auto settings = processor.getCurrentSoundSettings())
            settings->cabIr.overridingIrFileName = "/home/me/Music/cab.wav";
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return std::string (static_cast<const char*> (block.getData()), block.getSize());
    }
}

TEST (Fuzz, MutatedStateBlobsNeverBreakTheProcessor)
{
    const auto seed = validState();
    // More than 9 bytes, so the 8-byte header copy below always fits.
    ASSERT_GT (seed.size(), 9u);

    TorvoAudioProcessor processor;
    // One amp with one preset gives restored state something to select.
    auto amp = makeAmp ("Fuzz");
    amp->presets.push_back (makePreset ("P", {}));
    useAmps (processor, { amp });

    juce::Random random (20240501);

    for (int i = 0; i < 3000; ++i)
    {
        auto blob = mutate (seed, random);

        // Keep the header now and then so the text itself gets read.
        if (i % 2 == 0 && blob.size() >= 8)
            std::copy (seed.begin(), seed.begin() + 8, blob.begin());

        // Every blob must be accepted or rejected without crashing or leaving the processor
        // unusable.
        processor.setStateInformation (blob.data(), (int) blob.size());
    }

    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        // Every parameter must still hold a finite value in 0..1.
        EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << parameter->getName (32);
    }

    juce::MemoryBlock after;
    processor.getStateInformation (after);
    // The processor must still write state that reads back as XML.
    EXPECT_NE (juce::AudioProcessor::getXmlFromBinary (after.getData(), (int) after.getSize()), nullptr);
}

TEST (Fuzz, MutatedPresetFilesAndDefinitionsNeverBreakTheReaders)
{
    removeUserPresetFiles();

    auto source = makeAmp ("Fuzz");
    for (const auto* name : { "One", "Two" })
    {
        auto preset = makePreset (name, { { "drive", 0.3 }, { "bass", 0.6 } }, true);
        preset->customIRFileName = "/home/me/Music/cab.wav";
        source->presets.push_back (preset);
    }
    // Saving writes the user preset file that serves as the mutation seed.
    ASSERT_TRUE (source->saveUserPresets());

    const auto file = userPresetFile ("Fuzz");
    const auto presetSeed = file.loadFileAsString().toStdString();
    const std::string definitionSeed = R"(<Amp name="Fuzz"><MaxMinSettings><a min="-3" max="3"/></MaxMinSettings>
        <UISettings selectedKnob="2" mainBackgroundImageFileName="C:\x\bg.png"/>
        <Presets defaultPresetIndex="1"><P name="a"><TorvoV100/></P><P name="b" cabInUse="0"/></Presets>
        <InternalAmpSettings inputType="1"><TubeSettings amountOfPreampTubes="2"><PreAmpTubes><T vPlus="1"/></PreAmpTubes>
        <PowerAmpTube><TubeSetting rk="5"/></PowerAmpTube></TubeSettings><IRSettings><CabIr><IRSetting irFileName="memory:c"/></CabIr>
        <AmpIr><IRSetting/></AmpIr></IRSettings><EQSettings><B lowIrFileName="a\b"/></EQSettings></InternalAmpSettings></Amp>)";
    const auto cipherSeed = encipherDefinition (definitionSeed).toStdString();

    juce::Random random (7);

    for (int i = 0; i < 1500; ++i)
    {
        const auto bytes = mutate (presetSeed, random);
        // The mutated bytes replace the preset file before each read.
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

        auto amp = makeAmp ("Fuzz");
        readUserPresets (*amp);

        for (const auto& preset : amp->presets)
            EXPECT_TRUE (preset->isUserPreset);

        const auto plain = mutate (definitionSeed, random);
        // readDefinition only runs on XML that parseStoredXml accepts.
        if (const auto definition = parseStoredXml (plain.data(), plain.size()))
            readDefinition (*definition);

        FakeResources resources;
        resources.add ("amps.xml", "<Amps><Amp fileName=\"Fuzz.tvdf\"/><Amp fileName=\"Plain.tvdf\"/></Amps>");
        // One entry is mutated ciphertext; the other is the mutated plain text enciphered
        // correctly, so the reader sees both broken ciphers and broken content.
        resources.add ("Fuzz.tvdf", mutate (cipherSeed, random));
        resources.add ("Plain.tvdf", encipherBytes (plain).toStdString());

        AmpCollection collection;
        collection.loadAmps (resources.lookup());
        // At most the two listed files can load.
        EXPECT_LE (collection.amps.size(), 2u);
    }

    // Deletes the fuzzed preset file so that later tests start clean.
    removeUserPresetFiles();
}
