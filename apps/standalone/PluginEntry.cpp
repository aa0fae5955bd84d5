#include "MultiIrComponent.h"
#include "TorvoAudioProcessor.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // One settings file for the shell and the cabinet chooser: write through the shell's object.
    MultiIrComponent::setSharedSettingsSource ([]() -> juce::PropertySet*
    {
        if (auto* holder = juce::StandalonePluginHolder::getInstance())
            return holder->settings.get();
        return nullptr;
    });

    return new TorvoAudioProcessor();
}
