/*
 * Holds what the amp bar needs from the processor and adds the clip LED hidden; members start in
 * the order they are declared.
 */
#include "AmpButtonBarBase.h"

#include "TorvoAudioProcessor.h"

AmpButtonBarBase::AmpButtonBarBase (TorvoAudioProcessor& processorToUse, juce::AudioProcessorValueTreeState& state)
    : processor (processorToUse),
      apvts (state),
      clipLed (processorToUse.getMeterSource())
{
    addAndMakeVisible (clipLed);
    clipLed.setVisible (false);
}
