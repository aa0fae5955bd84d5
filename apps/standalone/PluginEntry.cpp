/*
 * JUCE's standalone shell calls this; it shares the shell settings, then creates the processor.
 */
#include "StandaloneShellSettings.h"
#include "TorvoAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    shareStandaloneShellSettings();
    return new TorvoAudioProcessor();
}
