/*
 * Lays out this edition's amp bar. The base supplies the processor, the parameter tree and the
 * clip LED, the shared controls attach to the parameters, and a MultiIrComponent on the base's
 * processor serves as the cabinet chooser.
 */
#include "AmpButtonBar.h"

AmpButtonBar::AmpButtonBar (TorvoAudioProcessor& processorToUse, juce::AudioProcessorValueTreeState& state)
    : AmpButtonBarBase (processorToUse, state),
      controls (*this, state)
{
    // Created here because it needs the base's processor, and before any resized call, which
    // dereferences it.
    cabinetChooser = std::make_unique<MultiIrComponent> (&processor);
    addAndMakeVisible (*cabinetChooser);

    controls.fxSwitch.setWantsKeyboardFocus (false);
}

void AmpButtonBar::paint (juce::Graphics&)
{
}

void AmpButtonBar::resized()
{
    // Fixed positions of 60 x 60 controls; the clip LED sits over the input knob's upper right.
    controls.inputKnob.setBounds (196, 46, 60, 60);
    controls.fxSwitch.setBounds (288, 46, 60, 60);
    controls.driveKnob.setBounds (362, 46, 60, 60);
    controls.bassKnob.setBounds (445, 46, 60, 60);
    controls.middleKnob.setBounds (528, 46, 60, 60);
    controls.trebleKnob.setBounds (611, 46, 60, 60);
    controls.presenceKnob.setBounds (694, 46, 60, 60);
    controls.masterKnob.setBounds (777, 46, 60, 60);
    controls.outputKnob.setBounds (943, 46, 60, 60);
    clipLed.setBounds (246, 36, 22, 22);
    cabinetChooser->setBounds (853, 46, 60, 60);
}
