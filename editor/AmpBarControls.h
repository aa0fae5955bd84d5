#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <memory>

// The controls every edition's amp bar carries: the input knob, the fx switch, the drive, bass,
// middle, treble, presence and master knobs, the bar's own knobs and the output knob, each bound
// to its parameter and made a child of the bar in that order (later ones lie above earlier ones
// where they overlap). The bar places them.
class AmpBarControls
{
public:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // A knob of the bar's own, attached after master and before output.
    struct OwnKnob
    {
        juce::Slider& knob;
        const char* parameterId;
        std::unique_ptr<SliderAttachment>& attachment;
    };

    AmpBarControls (juce::Component& bar, juce::AudioProcessorValueTreeState& apvts,
                    std::initializer_list<OwnKnob> ownKnobs = {});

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

private:
    // Makes the knob a dragged rotary without a value box, bound to the parameter, and shows it on the bar.
    static void attachKnob (juce::Component& bar, juce::AudioProcessorValueTreeState& apvts, juce::Slider& knob,
                            const juce::String& parameterId, std::unique_ptr<SliderAttachment>& attachment);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpBarControls)
};
