#include "SoundSettings.h"

#include "StoredXml.h"

namespace
{
    constexpr const char* presetsKey = "Presets";
}

bool SoundSettings::saveUserPresets()
{
    juce::XmlElement userPresets (presetsKey);

    for (const auto& preset : presets)
        if (preset != nullptr && preset->isUserPreset)
            userPresets.addChildElement (preset->createXml ("Preset").release());

    // A file that the properties reader cannot take would fail it while opening; its
    // only content is the key written here, so it is replaced.
    const auto target = options.getDefaultFile();

    if (! isSafePropertiesFile (target) && ! target.deleteFile())
        return false;

    bool written = false;
    {
        juce::PropertiesFile file (options);
        file.setValue (presetsKey, &userPresets);
        written = file.saveIfNeeded();
    }

    if (! written)
        return false;

    // Read the file back: only what it now holds counts as saved.
    const juce::PropertiesFile check (options);

    if (! check.isValidFile() || ! check.getFile().existsAsFile())
        return false;

    const auto stored = parseStoredXml (check.getValue (presetsKey));
    return stored != nullptr && stored->isEquivalentTo (&userPresets, false);
}
