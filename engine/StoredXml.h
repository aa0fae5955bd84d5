#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>
#include <memory>

// Parsing of XML that comes from outside the program: the processor state, user-preset files
// and amp definitions. Documents with a document type declaration are refused, since the
// parser expands their entities without limit; bytes that are not UTF-8 do not parse.

// Parses a text; null when it holds no element.
std::unique_ptr<juce::XmlElement> parseStoredXml (const juce::String& text);

// Parses `size` bytes of UTF-8 text, up to the first zero byte; null when they hold no element.
std::unique_ptr<juce::XmlElement> parseStoredXml (const void* data, size_t size);

// Reads the binary state wrapper (magic number, length, UTF-8 text); null when it holds no element.
std::unique_ptr<juce::XmlElement> readXmlFromBinary (const void* data, int sizeInBytes);

// True when the text holds a document type declaration.
bool hasDocumentTypeDeclaration (const juce::String& text);

// True when some element holds both text and child elements. JUCE's one-line writer fails
// on such an element, and the properties-file reader writes its values in that form.
bool hasMixedContent (const juce::XmlElement& element);

// Removes the text beside child elements, everywhere below and in `element`.
void removeMixedText (juce::XmlElement& element);

// False for a file that JUCE's properties-file reader cannot be given safely: one with a
// document type declaration or with mixed content. A missing file is safe.
bool isSafePropertiesFile (const juce::File& file);

// Gives every parameter entry of a state tree whose value is not a number the parameter's
// current value, so that replacing the state leaves that parameter as it is (its default when
// the current value is not a number either).
void keepCurrentValuesForUnreadableEntries (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters);

// A copy of the parameter tree's state to store (processor state, presets): every value that
// is not finite written as the engine reads it (ParameterReader), not a number as the default and
// an infinity as its range's end.
juce::ValueTree copyFiniteState (juce::AudioProcessorValueTreeState& parameters);
