/*
 * Checks XML from files, presets and host state before JUCE parses it, and repairs parameter
 * values in state trees. Binary state goes through readXmlFromBinary, then the byte parser (cut at
 * the first zero, UTF-8 check), then the text parser (declaration refusal). The mixed-content
 * helpers decide whether a properties file may be read and clean preset state before it is
 * written.
 */
#include "StoredXml.h"

#include "ParameterReader.h"

#include <cmath>
#include <cstring>

namespace
{
    // The four bytes that must open binary state, read little-endian.
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;
}

bool hasDocumentTypeDeclaration (const juce::String& text)
{
    // The check ignores case and looks anywhere in the text, so a declaration inside a comment or
    // attribute also refuses the document.
    return text.containsIgnoreCase ("<!DOCTYPE");
}

bool hasMixedContent (const juce::XmlElement& element)
{
    bool hasText = false, hasElements = false;

    for (auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
            hasText = true;
        else if (hasMixedContent (*child))
            return true;
        else
            hasElements = true;
    }

    return hasText && hasElements;
}

void removeMixedText (juce::XmlElement& element)
{
    bool hasElements = false;

    for (auto* child : element.getChildIterator())
    {
        if (! child->isTextElement())
        {
            hasElements = true;
            removeMixedText (*child);
        }
    }

    // Only elements with element children lose their text; a leaf keeps its text content.
    if (hasElements)
        element.deleteAllTextElements();
}

bool isSafePropertiesFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return true;

    if (hasDocumentTypeDeclaration (file.loadFileAsString()))
        return false;

    // Parsed as the properties reader parses it, straight from the file's bytes.
    const auto document = juce::XmlDocument (file).getDocumentElement();
    // A document the parser cannot read passes, as a missing file does.
    return document == nullptr || ! hasMixedContent (*document);
}

std::unique_ptr<juce::XmlElement> parseStoredXml (const juce::String& text)
{
    if (text.isEmpty() || hasDocumentTypeDeclaration (text))
        return {};

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseStoredXml (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto* firstZero = static_cast<const char*> (std::memchr (bytes, 0, size));
    const auto length = firstZero != nullptr ? (size_t) (firstZero - bytes) : size;

    // The upper bound keeps length + 4 and the int cast below in range.
    if (length == 0 || length > (size_t) std::numeric_limits<int>::max() - 8)
        return {};

    // A zero-terminated copy: the UTF-8 reader may look one character past the end.
    juce::HeapBlock<char> text (length + 4, true);
    // The block is zero-filled, so the bytes after length end the string.
    std::memcpy (text.get(), bytes, length);

    if (! juce::CharPointer_UTF8::isValidString (text.get(), (int) length))
        return {};

    return parseStoredXml (juce::String (juce::CharPointer_UTF8 (text.get())));
}

std::unique_ptr<juce::XmlElement> readXmlFromBinary (const void* data, int sizeInBytes)
{
    // The header takes eight bytes, and at least one byte of text must follow.
    if (data == nullptr || sizeInBytes < 9)
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    // Reads no further than the buffer: with sizeInBytes 100 and a declared length of 200, 92
    // bytes are passed on.
    return parseStoredXml (juce::addBytesToPointer (data, 8), (size_t) juce::jmin (sizeInBytes - 8, length));
}

void keepCurrentValuesForUnreadableEntries (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : state)
    {
        // Only entries whose value reads as NaN are changed; one whose id has no parameter keeps
        // its NaN.
        if (! child.hasProperty ("value"))
            continue;

        if (! std::isnan ((float) child.getProperty ("value")))
            continue;

        const auto id = child.getProperty ("id").toString();

        if (const auto* raw = parameters.getRawParameterValue (id))
        {
            // A current value that is not a number either (a host set it so) gives the default.
            auto value = raw->load();

            if (std::isnan (value))
                if (auto* parameter = parameters.getParameter (id))
                    value = ParameterReader (*parameter).getDefault();

            child.setProperty ("value", (double) value, nullptr);
        }
    }
}

juce::ValueTree copyFiniteState (juce::AudioProcessorValueTreeState& parameters)
{
    auto state = parameters.copyState();

    for (auto child : state)
    {
        const auto value = (float) child.getProperty ("value");

        // Finite values and entries without a value stay as they are, as does an entry whose id
        // has no parameter.
        if (! child.hasProperty ("value") || std::isfinite (value))
            continue;

        if (auto* parameter = parameters.getParameter (child.getProperty ("id").toString()))
            child.setProperty ("value", (double) ParameterReader (*parameter).sanitise (value), nullptr);
    }

    return state;
}
