#pragma once

#include <juce_core/juce_core.h>

// Makes the non-image resources of an edition from its readable sources:
//   impulses.xml          -> one mono 24-bit WAV per "Ir" element, named by its "name"
//   amps.xml              -> the amp list, written anew with an XML declaration
//   definitions/<X>.xml   -> <X>.tvdf for every "Amp" of the list: Blowfish, then base-64 text
// A source folder without amps.xml gives its impulse responses only.
class ResourceGenerator
{
public:
    ResourceGenerator (const juce::File& sourceFolder, const juce::String& key);

    // Writes every file into the output folder; throws std::runtime_error on a bad source.
    void writeAll (const juce::File& outputFolder) const;

    // Prints the levels the convolution stages will see at 48 kHz, and the stage gains that
    // make each response level: what the definitions' gains are chosen from.
    void printReport() const;

    static juce::String encipher (const juce::MemoryBlock& plainText, const juce::String& key);

private:
    std::unique_ptr<juce::XmlElement> parse (const juce::File& file) const;
    juce::StringArray definitionNames() const;
    void checkDefinition (const juce::String& text, const juce::File& source, const juce::StringArray& impulseNames) const;

    juce::File sourceFolder;
    juce::String key;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResourceGenerator)
};
