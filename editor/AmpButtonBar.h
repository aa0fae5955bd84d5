/*
 * Declares the amp bar. It owns its knob and switch controls, their parameter attachments and the
 * cabinet chooser.
 */
#pragma once

#include "AmpButtonBarBase.h"
#include "MultiIrComponent.h"

// The amp control bar: input, drive, tone, master and output knobs, the fx switch,
// the input clip LED and the cabinet chooser.
class AmpButtonBar : public AmpButtonBarBase
{
public:
    AmpButtonBar (TorvoAudioProcessor& processor, juce::AudioProcessorValueTreeState& apvts);
    ~AmpButtonBar() override = default;

    void paint (juce::Graphics&) override;
    void resized() override;

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

private:
    // Each attachment is declared after its control, so it is destroyed first and never refers to
    // a control that is already gone.
    juce::Slider inputKnob;
    std::unique_ptr<SliderAttachment> inputAttachment;
    juce::ToggleButton fxSwitch;
    std::unique_ptr<ButtonAttachment> fxAttachment;
    juce::Slider driveKnob;
    std::unique_ptr<SliderAttachment> driveAttachment;
    juce::Slider bassKnob;
    std::unique_ptr<SliderAttachment> bassAttachment;
    juce::Slider middleKnob;
    std::unique_ptr<SliderAttachment> middleAttachment;
    juce::Slider trebleKnob;
    std::unique_ptr<SliderAttachment> trebleAttachment;
    juce::Slider presenceKnob;
    std::unique_ptr<SliderAttachment> presenceAttachment;
    juce::Slider masterKnob;
    std::unique_ptr<SliderAttachment> masterAttachment;
    juce::Slider outputKnob;
    std::unique_ptr<SliderAttachment> outputAttachment;
    // Created last in the constructor. resized uses it without a null check, so it must exist
    // before the first layout.
    std::unique_ptr<MultiIrComponent> cabinetChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpButtonBar)
};
