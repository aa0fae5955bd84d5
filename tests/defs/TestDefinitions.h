#pragma once

#include "AmpCollection.h"
#include "SoundSettings.h"

#include <juce_core/juce_core.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// What the stages of a prepared processor do in the block after a state restore: whether the amp
// stage mutes, and which impulse-response stages take a response again.
struct RestoreEffect
{
    bool ampMutes = false, ampResponseReloads = false, cabinetReloads = false;
};

struct RestoreCase
{
    const char* name;
    juce::MemoryBlock state;
    RestoreEffect expected;
};

// The state with an edit of its XML.
juce::MemoryBlock editedState (const juce::MemoryBlock& state, const std::function<void (juce::XmlElement&)>& edit);

// For each case in turn on the prepared processor: back to `saved` until every stage has
// settled, then the case's state restored while a sine plays; expects the case's effect.
void expectRestoreEffects (TorvoAudioProcessor& processor, const juce::MemoryBlock& saved,
                           const std::vector<RestoreCase>& cases);
