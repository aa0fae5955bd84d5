// The processor that JUCE's plug-in wrappers and standalone shell create, for both deliverables
// (each compiles this with its own plug-in settings).
#include "StandaloneShellSettings.h"
#include "TorvoAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    shareStandaloneShellSettings();
    return new TorvoAudioProcessor();
}
