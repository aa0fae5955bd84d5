#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <memory>

// The user-preset file of one amp model: a properties file whose key "Presets" holds one element
// with a child element per preset. The form of those children is the caller's business.
//
// A file that does not read back cleanly is never written over: reading keeps the complete
// children in front of the damage, and the next write first moves the damaged file to a backup
// beside it ("<file name>.damaged", then ".damaged-2", ...; an earlier backup is never replaced).
class UserPresetFile
{
public:
    explicit UserPresetFile (juce::PropertiesFile::Options fileOptions);

    struct Contents
    {
        // The "Presets" element; null when the file is missing, holds no such key or nothing of it could be read.
        std::unique_ptr<juce::XmlElement> presets;
        // True when the file exists but did not read cleanly; then `presets` holds what could be read.
        bool damaged = false;
    };

    // Reads the file without writing it.
    Contents read() const;

    struct WriteResult
    {
        bool written = false;
        // Where a damaged file was moved before writing; none when the file was sound or missing.
        juce::File damagedFileKept;

        explicit operator bool() const noexcept { return written; }
    };

    // Stores the element under "Presets" and reads it back: written only when the file now holds it.
    // A damaged file is moved aside first; when that fails nothing is written.
    WriteResult write (const juce::XmlElement& presets) const;

    juce::File getFile() const;

    // The first name beside the file that no file or folder has yet; none when there is no free one.
    juce::File getFreeBackupFile() const;

private:
    juce::PropertiesFile::Options options;

    JUCE_LEAK_DETECTOR (UserPresetFile)
};
