#pragma once

#include "AmpCollection.h"
#include "SoundSettings.h"

#include <juce_core/juce_core.h>
#include <map>
#include <memory>
#include <string>

// Enciphers definition XML the way the edition's definition resources are made.
juce::String encipherDefinition (const juce::String& xmlText, const juce::String& key);
juce::String encipherDefinition (const juce::String& xmlText);
juce::String encipherBytes (const std::string& bytes);

// An embedded-resource table for tests: source file name -> bytes.
class FakeResources
{
public:
    void add (const juce::String& sourceFileName, const std::string& bytes);
    AmpCollection::ResourceLookup lookup() const;

private:
    std::map<juce::String, std::string> entries;
};

// A fresh amp model with the given name and its user-preset options.
std::shared_ptr<SoundSettings> makeAmp (const juce::String& name);

// A preset whose state is a parameter tree of the given values ("id" -> value).
std::shared_ptr<PresetSetting> makePreset (const juce::String& name,
                                           const std::map<juce::String, double>& values,
                                           bool isUser = false);

class TorvoAudioProcessor;

// Gives the processor these amp models and puts its selection and parameters back to their
// defaults, whatever the embedded definitions applied at construction.
void useAmps (TorvoAudioProcessor& processor, std::vector<std::shared_ptr<SoundSettings>> amps);

// The user-preset file of an amp model with this name, where the program puts it.
juce::File userPresetFile (const juce::String& modelName);

// Removes every user-preset file and folder of the test home.
void removeUserPresetFiles();

// A file of the test home at this relative path, e.g. "Music/cab.wav".
juce::File homeFile (const juce::String& relativePath);

// Writes a mono PCM WAV: a decaying click of numSamples samples (none: a header without samples).
juce::File writeCabinetWav (const juce::File& file, int numSamples = 480, double sampleRate = 48000.0, int bits = 24);
