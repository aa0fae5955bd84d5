#pragma once

// For a deliverable's plug-in entry: in JUCE's standalone shell the last cabinet file is kept in
// the shell's own settings object, so the shell never saves an older copy over it.

#include "CabinetFileChooser.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

inline void shareStandaloneShellSettings()
{
    CabinetFileChooser::setSharedSettingsSource ([]() -> juce::PropertySet*
    {
        if (auto* holder = juce::StandalonePluginHolder::getInstance())
            return holder->settings.get();
        return nullptr;
    });
}
