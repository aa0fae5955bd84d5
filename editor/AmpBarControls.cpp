/*
 * Builds the common amp-bar controls for a bar component that it does not own. Each knob and the
 * fx switch is bound to its parameter in the tree and made a child of the bar. A bar passes its
 * extra knobs as references to its own slider and attachment members, and each attachment is
 * written back through that reference. The sliders and attachments named here live in this object,
 * while the bar only holds them as children.
 */
#include "AmpBarControls.h"

#include "Parameters.h"

AmpBarControls::AmpBarControls (juce::Component& bar, juce::AudioProcessorValueTreeState& apvts,
                                std::initializer_list<OwnKnob> ownKnobs)
{
    attachKnob (bar, apvts, inputKnob, ParameterIds::input, inputAttachment);

    bar.addAndMakeVisible (fxSwitch);
    // Created after the switch becomes a child. Refusing keyboard focus means a click on it leaves
    // focus where it was.
    fxAttachment = std::make_unique<ButtonAttachment> (apvts, ParameterIds::fx, fxSwitch);
    fxSwitch.setWantsKeyboardFocus (false);

    attachKnob (bar, apvts, driveKnob, ParameterIds::drive, driveAttachment);
    attachKnob (bar, apvts, bassKnob, ParameterIds::bass, bassAttachment);
    attachKnob (bar, apvts, middleKnob, ParameterIds::middle, middleAttachment);
    attachKnob (bar, apvts, trebleKnob, ParameterIds::trebble, trebleAttachment);
    attachKnob (bar, apvts, presenceKnob, ParameterIds::presence, presenceAttachment);
    attachKnob (bar, apvts, masterKnob, ParameterIds::master, masterAttachment);

    // Each attachment is assigned through the stored reference, so the unique_ptr that owns it is
    // the bar's own member.
    for (const auto& own : ownKnobs)
        attachKnob (bar, apvts, own.knob, own.parameterId, own.attachment);

    attachKnob (bar, apvts, outputKnob, ParameterIds::output, outputAttachment);
}

void AmpBarControls::attachKnob (juce::Component& bar, juce::AudioProcessorValueTreeState& apvts, juce::Slider& knob,
                                 const juce::String& parameterId, std::unique_ptr<SliderAttachment>& attachment)
{
    // The attachment then gives the knob the parameter's own range.
    knob.setRange (0.0, 59.0, 1.0);
    // Dragging up/down or left/right turns the knob; drawRotarySlider in the look-and-feel draws
    // it.
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Created only after the style is set, and before the knob is shown. Resetting this pointer
    // destroys the attachment and unbinds the knob.
    attachment = std::make_unique<SliderAttachment> (apvts, parameterId, knob);
    bar.addAndMakeVisible (knob);
}
