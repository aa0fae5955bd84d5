#include "UserPresetFile.h"

#include "StoredXml.h"

#include <string_view>

namespace
{
    constexpr const char* presetsKey = "Presets";
    constexpr int maximumBackups = 1000;

    bool startsWith (std::string_view text, size_t position, std::string_view prefix)
    {
        return text.compare (position, prefix.size(), prefix) == 0;
    }

    bool startsWithIgnoringCase (std::string_view text, size_t position, std::string_view prefix)
    {
        if (position + prefix.size() > text.size())
            return false;

        for (size_t i = 0; i < prefix.size(); ++i)
            if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) text[position + i])
                != juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) prefix[i]))
                return false;

        return true;
    }

    // One past the '>' that closes the markup starting at `position`, with quoted attribute
    // values skipped; npos when the text ends first.
    size_t endOfTag (std::string_view text, size_t position)
    {
        char quote = 0;

        for (auto i = position + 1; i < text.size(); ++i)
        {
            const auto c = text[i];

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                return i + 1;
            }
        }

        return std::string_view::npos;
    }

    // One past the end of the comment, processing instruction or CDATA section at `position`;
    // the position itself when there is none there, npos when it is not closed.
    size_t skipNonElement (std::string_view text, size_t position)
    {
        for (const auto& [open, close] : { std::pair<std::string_view, std::string_view> { "<!--", "-->" },
                                           { "<![CDATA[", "]]>" },
                                           { "<?", "?>" } })
        {
            if (startsWith (text, position, open))
            {
                const auto end = text.find (close, position + open.size());
                return end == std::string_view::npos ? end : end + close.size();
            }
        }

        return position;
    }

    // One past the end of the element whose start tag begins at `position`; npos when the text
    // ends inside it. The element found is checked by parsing it, so this only has to be right
    // for well-formed text.
    size_t endOfElement (std::string_view text, size_t position)
    {
        int depth = 0;
        auto i = position;

        while (i < text.size())
        {
            if (text[i] != '<')
            {
                ++i;
                continue;
            }

            if (const auto skipped = skipNonElement (text, i); skipped != i)
            {
                if (skipped == std::string_view::npos)
                    return skipped;

                i = skipped;
                continue;
            }

            const auto end = endOfTag (text, i);

            if (end == std::string_view::npos)
                return end;

            if (text[i + 1] == '/')
                --depth;
            else if (text[end - 2] != '/')
                ++depth;

            if (depth == 0)
                return end;

            i = end;
        }

        return std::string_view::npos;
    }

    // The element of a start tag alone, with its attributes.
    std::unique_ptr<juce::XmlElement> parseStartTag (std::string_view tag)
    {
        std::string closed (tag);

        if (closed.size() >= 2 && closed[closed.size() - 2] != '/')
            closed.insert (closed.size() - 1, "/");

        return parseStoredXml (closed.data(), closed.size());
    }

    // The next element start tag at or after `position`, with text, comments and the like before
    // it passed over; npos at a closing tag or when there is none.
    size_t nextStartTag (std::string_view text, size_t position)
    {
        while (position < text.size())
        {
            position = text.find ('<', position);

            if (position == std::string_view::npos || startsWith (text, position, "</"))
                return std::string_view::npos;

            const auto skipped = skipNonElement (text, position);

            if (skipped == position)
                return position;

            position = skipped;
        }

        return std::string_view::npos;
    }

    bool endsWithTag (std::string_view text)
    {
        const auto last = text.find_last_not_of (" \t\r\n");
        return last != std::string_view::npos && text[last] == '>';
    }

    // What a damaged properties file still tells of the value under `key`: when it is an element,
    // that element with every complete child element in front of the damage.
    std::unique_ptr<juce::XmlElement> salvageValue (std::string_view text, const juce::String& key)
    {
        // Nothing is taken from a file with a document type declaration (see parseStoredXml).
        for (auto position = text.find ('<'); position != std::string_view::npos; position = text.find ('<', position + 1))
            if (startsWithIgnoringCase (text, position, "<!DOCTYPE"))
                return {};

        for (auto position = text.find ('<'); position != std::string_view::npos; position = text.find ('<', position + 1))
        {
            if (! startsWithIgnoringCase (text, position, "<VALUE") || position + 6 >= text.size()
                || std::string_view (" \t\r\n/>").find (text[position + 6]) == std::string_view::npos)
                continue;

            const auto tagEnd = endOfTag (text, position);

            if (tagEnd == std::string_view::npos)
                return {};

            const auto value = parseStartTag (text.substr (position, tagEnd - position));

            if (value == nullptr || value->getStringAttribute ("name") != key)
                continue;

            if (text[tagEnd - 2] == '/')
                return parseStoredXml (value->getStringAttribute ("val"));

            const auto containerStart = nextStartTag (text, tagEnd);

            if (containerStart == std::string_view::npos)
                return {};

            const auto containerTagEnd = endOfTag (text, containerStart);

            if (containerTagEnd == std::string_view::npos)
                return {};

            auto container = parseStartTag (text.substr (containerStart, containerTagEnd - containerStart));

            if (container == nullptr || text[containerTagEnd - 2] == '/')
                return container;

            for (auto child = nextStartTag (text, containerTagEnd); child != std::string_view::npos;)
            {
                const auto end = endOfElement (text, child);

                if (end == std::string_view::npos)
                    break;

                auto element = parseStoredXml (text.data() + child, end - child);

                if (element == nullptr)
                    break;

                container->addChildElement (element.release());
                child = nextStartTag (text, end);
            }

            return container;
        }

        return {};
    }
}

UserPresetFile::UserPresetFile (juce::PropertiesFile::Options fileOptions)
    : options (std::move (fileOptions))
{
}

juce::File UserPresetFile::getFile() const
{
    return options.getDefaultFile();
}

UserPresetFile::Contents UserPresetFile::read() const
{
    const auto file = getFile();

    // A folder in the file's place is no preset file: there is nothing to keep, and writing fails.
    if (! file.existsAsFile())
        return {};

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.isEmpty())
        return { nullptr, true };

    const std::string_view text (static_cast<const char*> (data.getData()), data.getSize());

    // A file that JUCE's properties reader cannot take safely counts as damaged, and so does one
    // cut inside a closing tag, which that reader takes as closed.
    if (endsWithTag (text) && isSafePropertiesFile (file))
    {
        const juce::PropertiesFile properties (options);

        if (properties.isValidFile())
        {
            if (! properties.containsKey (presetsKey))
                return {};

            if (auto presets = parseStoredXml (properties.getValue (presetsKey)))
                return { std::move (presets), false };
        }
    }

    return { salvageValue (text, presetsKey), true };
}

juce::File UserPresetFile::getFreeBackupFile() const
{
    const auto file = getFile();

    for (int i = 1; i <= maximumBackups; ++i)
    {
        const auto candidate = file.getSiblingFile (file.getFileName() + ".damaged" + (i > 1 ? "-" + juce::String (i) : juce::String()));

        if (! candidate.exists())
            return candidate;
    }

    return {};
}

UserPresetFile::WriteResult UserPresetFile::write (const juce::XmlElement& presets) const
{
    WriteResult result;
    const auto target = getFile();

    if (target.existsAsFile() && read().damaged)
    {
        const auto backup = getFreeBackupFile();

        if (backup == juce::File() || ! target.moveFileTo (backup))
            return result;

        result.damagedFileKept = backup;
    }

    {
        juce::PropertiesFile file (options);
        file.setValue (presetsKey, &presets);

        if (! file.saveIfNeeded())
            return result;
    }

    // Only what the file now holds counts as saved.
    const auto stored = read();
    result.written = ! stored.damaged && stored.presets != nullptr && stored.presets->isEquivalentTo (&presets, false);
    return result;
}
