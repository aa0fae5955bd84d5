/*
 * Gathers only the user presets, skipping null entries, into one Presets element and writes it
 * with the model's file options.
 */
#include "SoundSettings.h"

UserPresetFile::WriteResult SoundSettings::saveUserPresets()
{
    juce::XmlElement userPresets ("Presets");

    for (const auto& preset : presets)
        if (preset != nullptr && preset->isUserPreset)
            userPresets.addChildElement (preset->createXml ("Preset").release());

    return UserPresetFile (options).write (userPresets);
}
