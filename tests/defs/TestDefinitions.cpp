/*
 * Test helpers for definition and user-preset tests. They encipher definition text with the
 * edition key and serve fake embedded resources by file name. They build amp models and presets,
 * load them into a processor and reset its selection and parameters. They clear user-preset
 * folders under HOME and write short cabinet WAV files. They also restore saved states while audio
 * plays and report what the amp and impulse-response stages did. `expectRestoreEffects` first
 * restores a baseline state, then each case's state, and compares the observed `RestoreEffect`
 * with the expected one.
 */
#include "TestDefinitions.h"

#include <chrono>
#include <thread>

#include "DefinitionReader.h"
#include "EditionSettings.h"
#include "Parameters.h"
#include "TorvoAudioProcessor.h"
#include "stages/AmpIr.h"
#include "stages/AmpProcessor.h"
#include "stages/CabSimIr.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_cryptography/juce_cryptography.h>

#include <cmath>

juce::String encipherDefinition (const juce::String& xmlText, const juce::String& key)
{
    // The UTF-8 bytes are enciphered without a terminating zero; the Base64 text of the enciphered
    // block is returned.
    juce::MemoryBlock data (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    juce::BlowFish (key.toRawUTF8(), (int) key.getNumBytesAsUTF8()).encrypt (data);
    return data.toBase64Encoding();
}

juce::String encipherDefinition (const juce::String& xmlText)
{
    // Uses the edition's own definition key, so the result matches what the program itself expects
    // to read.
    return encipherDefinition (xmlText, getEditionSettings().definitionKey);
}

juce::String encipherBytes (const std::string& bytes)
{
    // Same as `encipherDefinition`, but for raw bytes that need not be text, such as binary
    // resource contents.
    juce::MemoryBlock data (bytes.data(), bytes.size());
    const auto& key = getEditionSettings().definitionKey;
    juce::BlowFish (key.toRawUTF8(), (int) key.getNumBytesAsUTF8()).encrypt (data);
    return data.toBase64Encoding();
}

void FakeResources::add (const juce::String& sourceFileName, const std::string& bytes)
{
    // A second `add` with the same name replaces the earlier bytes.
    entries[sourceFileName] = bytes;
}

AmpCollection::ResourceLookup FakeResources::lookup() const
{
    // The lambda captures `this`, so the `FakeResources` must outlive every use of the lookup. It
    // rewrites `name` in place without the first "memory:" prefix, then returns a pointer into the
    // stored string with `size` set. For an unknown name it returns null and leaves `size`
    // untouched.
    return [this] (juce::String& name, int& size) -> const char*
    {
        name = name.replaceFirstOccurrenceOf ("memory:", "");
        const auto found = entries.find (name);

        if (found == entries.end())
            return nullptr;

        size = (int) found->second.size();
        return found->second.data();
    };
}

std::shared_ptr<SoundSettings> makeAmp (const juce::String& name)
{
    auto settings = std::make_shared<SoundSettings>();
    settings->name = name;
    // The options come from the model name, so two models with the same name point at the same
    // preset file.
    settings->options = makeUserPresetOptions (name);
    return settings;
}

std::shared_ptr<PresetSetting> makePreset (const juce::String& name, const std::map<juce::String, double>& values, bool isUser)
{
    auto preset = std::make_shared<PresetSetting>();
    preset->name = name;
    preset->isUserPreset = isUser;
    // Each value becomes a PARAM child with "id" and "value" attributes. For example, { "drive",
    // 0.2 } gives one PARAM with id="drive" and value 0.2.
    preset->state = std::make_shared<juce::XmlElement> (parameterStateType);

    for (const auto& [id, value] : values)
    {
        auto* param = preset->state->createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }

    return preset;
}

juce::File userPresetFile (const juce::String& modelName)
{
    const auto product = getEditionSettings().productName;
    const juce::File home (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    // For example, product P and model "Plexi" give $HOME/.P/P.PlexiPresetSettings.
    return home.getChildFile ("." + product).getChildFile (product + "." + modelName + "PresetSettings");
}

void removeUserPresetFiles()
{
    // The model name "x" only serves to reach the shared folder; every model's file lies in it.
    const auto folder = userPresetFile ("x").getParentDirectory();

    if (folder.isDirectory())
        folder.deleteRecursively();
    else
        folder.deleteFile();
}

void useAmps (TorvoAudioProcessor& processor, std::vector<std::shared_ptr<SoundSettings>> amps)
{
    auto& collection = processor.getAmpCollection();
    // Everything set here replaces whatever the processor's construction left in the collection,
    // so tests start from model 0 with the cabinet on and no custom response.
    collection.amps = std::move (amps);
    collection.currentAmpIndex = 0;
    collection.selectedFactoryIr = 0;
    collection.customIrInUse = false;
    collection.cabIrOn = true;
    collection.customIrFilename = {};

    // Each parameter is set through the host-notifying path so that listeners see the reset as
    // well.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

juce::File homeFile (const juce::String& relativePath)
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile (relativePath);
}

juce::File writeCabinetWav (const juce::File& file, int numSamples, double sampleRate, int bits)
{
    // The old file is deleted first, because the output stream would otherwise write into an
    // existing file.
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    juce::WavAudioFormat format;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, 1, bits, {}, 0));

    // If no writer can be made, the stream is freed by its `unique_ptr`; the file may be left
    // empty.
    if (writer == nullptr)
        return file;

    // The writer now owns the stream, so it is released here to avoid deleting it twice.
    stream.release();
    // The buffer holds at least one sample, but with `numSamples` of 0 nothing is written, leaving
    // only the header.
    juce::AudioBuffer<float> click (1, juce::jmax (1, numSamples));
    for (int i = 0; i < click.getNumSamples(); ++i)
        click.setSample (0, i, 0.8f * std::exp (-0.01f * (float) i) * (i % 2 == 0 ? 1.0f : -0.5f));

    if (numSamples > 0)
        writer->writeFromAudioSampleBuffer (click, 0, numSamples);

    return file;
}

namespace
{
    // Restores `state`, plays one block of a sine and looks; then plays until every stage has settled.
    RestoreEffect restoreWhilePlaying (TorvoAudioProcessor& processor, const juce::MemoryBlock& state)
    {
        // The block size is taken from the processor, so it must have been prepared beforehand.
        juce::AudioBuffer<float> block (2, processor.getBlockSize());
        juce::MidiBuffer midi;

        const auto play = [&]
        {
            // The block is refilled before every call because `processBlock` overwrites it in
            // place.
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (0, i, 0.25f * std::sin (0.05f * (float) i));
            processor.processBlock (block, midi);
        };

        processor.setStateInformation (state.getData(), (int) state.getSize());
        play();

        RestoreEffect effect;

        // Each flag comes from the stage of that type found in the graph, read right after the
        // first block following the restore.
        for (auto* node : processor.getAmpGraph().getNodes())
        {
            if (auto* amp = dynamic_cast<AmpProcessor*> (node->getProcessor()))
                effect.ampMutes = amp->changeState.load() != 0;
            else if (auto* ampResponse = dynamic_cast<AmpIr*> (node->getProcessor()))
                effect.ampResponseReloads = ! ampResponse->isSettled();
            else if (auto* cabinet = dynamic_cast<CabSimIr*> (node->getProcessor()))
                effect.cabinetReloads = ! cabinet->isSettled();
        }

        // The next restore starts from settled stages: the loader thread gets its time.
        for (int i = 0; i < 10000 && ! processor.haveStagesSettled(); ++i)
        {
            // The first 100 tries run without sleeping; after that each try waits 1 ms, which
            // gives up to about 9.9 s in all before the effect is returned regardless.
            play();

            if (i >= 100)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return effect;
    }
}

juce::MemoryBlock editedState (const juce::MemoryBlock& state, const std::function<void (juce::XmlElement&)>& edit)
{
    // If the state does not hold readable XML, `edit` is not called and an empty block is
    // returned.
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    juce::MemoryBlock block;

    if (xml != nullptr)
    {
        edit (*xml);
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    }

    return block;
}

void expectRestoreEffects (TorvoAudioProcessor& processor, const juce::MemoryBlock& saved,
                           const std::vector<RestoreCase>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Restoring `saved` first puts every case on the same settled baseline; the effect of that
        // restore is ignored.
        restoreWhilePlaying (processor, saved);
        const auto effect = restoreWhilePlaying (processor, c.state);
        EXPECT_EQ (effect.ampMutes, c.expected.ampMutes);
        EXPECT_EQ (effect.ampResponseReloads, c.expected.ampResponseReloads);
        EXPECT_EQ (effect.cabinetReloads, c.expected.cabinetReloads);
    }
}
