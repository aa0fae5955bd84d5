#pragma once

#include "SoundSettings.h"

#include <juce_core/juce_core.h>
#include <memory>

// The file-name rule of amp definitions: a path written with backslashes keeps its last
// component, anything else stays as it is; `prefix` goes in front.
juce::String prefixedFileName (const juce::String& name, const juce::String& prefix);

// Writes all six fields from the element's attributes or their defaults.
void readTubeSetting (TubeSetting& tube, const juce::XmlElement& element);

// Fills the setting from the first "IRSetting" among `first` and its following siblings.
void readIrSetting (IRSetting& setting, const juce::XmlElement* first, const juce::String& prefix);

// Turns one definition resource (base-64 text of Blowfish-enciphered UTF-8 XML) into its
// document; null when the text does not decode, decipher or parse.
std::unique_ptr<juce::XmlElement> decipherDefinition (const juce::String& text, const juce::String& key);

// Builds an amp model from a definition document: every default, then what the document holds,
// then the options of its user-preset file. User presets are not read here.
std::shared_ptr<SoundSettings> readDefinition (const juce::XmlElement& root);

// The options of the user-preset file of an amp model with this name.
juce::PropertiesFile::Options makeUserPresetOptions (const juce::String& modelName);

// Appends the user presets of the model's user-preset file after its other presets; of a
// damaged file, those that can still be read. The file is left as it is.
void readUserPresets (SoundSettings& settings);
