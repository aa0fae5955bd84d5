/*
 * Hosts the main component across the whole editor, fixed at 1200 by 600, and fills behind it with
 * the look's window background colour.
 */
#include "TorvoAudioProcessorEditor.h"

#include "TorvoAudioProcessor.h"

TorvoAudioProcessorEditor::TorvoAudioProcessorEditor (TorvoAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor),
      mainComponent (processor.getValueTreeState(), processor)
{
    addAndMakeVisible (mainComponent);
    // The child is added first, so the resized call that setSize triggers can size it.
    setSize (1200, 600);
}

TorvoAudioProcessorEditor::~TorvoAudioProcessorEditor() = default;

void TorvoAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void TorvoAudioProcessorEditor::resized()
{
    mainComponent.setBounds (0, 0, getWidth(), getHeight());
}
