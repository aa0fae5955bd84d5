/*
 * Builds and lays out the amp bar. Knobs go through the base's attachKnob, the fx switch is bound
 * directly, and a cabinet chooser is given the processor's address. All positions are fixed pixel
 * rectangles set in resized. paint draws nothing, so the panel behind shows through.
 */
#include "AmpButtonBar.h"

#include "Parameters.h"

AmpButtonBar::AmpButtonBar (TorvoAudioProcessor& processorToUse, juce::AudioProcessorValueTreeState& state)
    : AmpButtonBarBase (processorToUse, state)
{
    attachKnob (inputKnob, ParameterIds::input, inputAttachment);

    addAndMakeVisible (fxSwitch);
    // Bound directly because attachKnob only handles sliders. Focus is refused here and again at
    // the end of the constructor.
    fxAttachment = std::make_unique<ButtonAttachment> (apvts, ParameterIds::fx, fxSwitch);
    fxSwitch.setWantsKeyboardFocus (false);

    attachKnob (driveKnob, ParameterIds::drive, driveAttachment);
    attachKnob (bassKnob, ParameterIds::bass, bassAttachment);
    attachKnob (middleKnob, ParameterIds::middle, middleAttachment);
    attachKnob (trebleKnob, ParameterIds::trebble, trebleAttachment);
    attachKnob (presenceKnob, ParameterIds::presence, presenceAttachment);
    attachKnob (masterKnob, ParameterIds::master, masterAttachment);
    attachKnob (outputKnob, ParameterIds::output, outputAttachment);

    // Made a child after the knobs, so it lies above them. It holds a pointer to the processor,
    // which must outlive the bar.
    cabinetChooser = std::make_unique<MultiIrComponent> (&processor);
    addAndMakeVisible (*cabinetChooser);

    fxSwitch.setWantsKeyboardFocus (false);
}

void AmpButtonBar::paint (juce::Graphics&)
{
}

void AmpButtonBar::resized()
{
    inputKnob.setBounds (196, 46, 60, 60);
    fxSwitch.setBounds (288, 46, 60, 60);
    driveKnob.setBounds (362, 46, 60, 60);
    bassKnob.setBounds (445, 46, 60, 60);
    middleKnob.setBounds (528, 46, 60, 60);
    trebleKnob.setBounds (611, 46, 60, 60);
    presenceKnob.setBounds (694, 46, 60, 60);
    masterKnob.setBounds (777, 46, 60, 60);
    outputKnob.setBounds (943, 46, 60, 60);
    // The LED overlaps the input knob's top-right corner. The base made the LED a child first, so
    // the knob lies above it where they overlap.
    clipLed.setBounds (246, 36, 22, 22);
    // Takes the 60 x 60 slot between master (x 777 to 837) and output (from x 943).
    cabinetChooser->setBounds (853, 46, 60, 60);
}
