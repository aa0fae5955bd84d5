/*
 * JUCE's plug-in wrappers call this to get a fresh TorvoAudioProcessor for each instance.
 */
#include "TorvoAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TorvoAudioProcessor();
}
