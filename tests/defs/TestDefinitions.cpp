#include "TestDefinitions.h"

#include "DefinitionReader.h"
#include "EditionSettings.h"
#include "Parameters.h"
#include "TorvoAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_cryptography/juce_cryptography.h>

juce::String encipherDefinition (const juce::String& xmlText, const juce::String& key)
{
    juce::MemoryBlock data (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    juce::BlowFish (key.toRawUTF8(), (int) key.getNumBytesAsUTF8()).encrypt (data);
    return data.toBase64Encoding();
}

juce::String encipherDefinition (const juce::String& xmlText)
{
    return encipherDefinition (xmlText, getEditionSettings().definitionKey);
}

juce::String encipherBytes (const std::string& bytes)
{
    juce::MemoryBlock data (bytes.data(), bytes.size());
    const auto& key = getEditionSettings().definitionKey;
    juce::BlowFish (key.toRawUTF8(), (int) key.getNumBytesAsUTF8()).encrypt (data);
    return data.toBase64Encoding();
}

void FakeResources::add (const juce::String& sourceFileName, const std::string& bytes)
{
    entries[sourceFileName] = bytes;
}

AmpCollection::ResourceLookup FakeResources::lookup() const
{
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
    settings->options = makeUserPresetOptions (name);
    return settings;
}

std::shared_ptr<PresetSetting> makePreset (const juce::String& name, const std::map<juce::String, double>& values, bool isUser)
{
    auto preset = std::make_shared<PresetSetting>();
    preset->name = name;
    preset->isUserPreset = isUser;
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
    return home.getChildFile ("." + product).getChildFile (product + "." + modelName + "PresetSettings");
}

void removeUserPresetFiles()
{
    const auto folder = userPresetFile ("x").getParentDirectory();

    if (folder.isDirectory())
        folder.deleteRecursively();
    else
        folder.deleteFile();
}

void useAmps (TorvoAudioProcessor& processor, std::vector<std::shared_ptr<SoundSettings>> amps)
{
    auto& collection = processor.getAmpCollection();
    collection.amps = std::move (amps);
    collection.currentAmpIndex = 0;
    collection.selectedFactoryIr = 0;
    collection.customIrInUse = false;
    collection.cabIrOn = true;
    collection.customIrFilename = {};

    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

juce::File homeFile (const juce::String& relativePath)
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile (relativePath);
}

juce::File writeCabinetWav (const juce::File& file, int numSamples, double sampleRate, int bits)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    juce::WavAudioFormat format;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, 1, bits, {}, 0));

    if (writer == nullptr)
        return file;

    stream.release();
    juce::AudioBuffer<float> click (1, juce::jmax (1, numSamples));
    for (int i = 0; i < click.getNumSamples(); ++i)
        click.setSample (0, i, 0.8f * std::exp (-0.01f * (float) i) * (i % 2 == 0 ? 1.0f : -0.5f));

    if (numSamples > 0)
        writer->writeFromAudioSampleBuffer (click, 0, numSamples);

    return file;
}
