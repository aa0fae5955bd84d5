/*
 * Holds what every amp bar shares: the processor and parameter-tree references, a clip LED fed by
 * the processor's meter source, and the knob setup that subclasses call for each slider.
 */
#include "AmpButtonBarBase.h"

#include "TorvoAudioProcessor.h"

AmpButtonBarBase::AmpButtonBarBase (TorvoAudioProcessor& processorToUse, juce::AudioProcessorValueTreeState& state)
    : processor (processorToUse),
      apvts (state),
      clipLed (processorToUse.getMeterSource())
{
    // Made a child first, so controls added later lie above it, and then hidden at once.
    addAndMakeVisible (clipLed);
    clipLed.setVisible (false);
}

void AmpButtonBarBase::attachKnob (juce::Slider& knob, const juce::String& parameterId,
                                   std::unique_ptr<SliderAttachment>& attachment)
{
    // This 0 to 59 range in steps of 1 is set before the attachment, which then replaces it with
    // the parameter's range.
    knob.setRange (0.0, 59.0, 1.0);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    attachment = std::make_unique<SliderAttachment> (apvts, parameterId, knob);
    addAndMakeVisible (knob);
}
