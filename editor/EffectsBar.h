/*
 * Declares the pedalboard component: four pedals (noise gate, overdrive, delay, reverb), each with
 * rotary knobs and a toggle footswitch bound to parameters of the shared value tree state. Each
 * pedal also has an LED that follows its footswitch.
 */
#pragma once

#include "EffectsLookAndFeel.h"
#include "OnOffLed.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The pedalboard: a picture of four pedals with invisible footswitches, small knobs and one LED per pedal.
class EffectsBar : public juce::Component,
                   public juce::Button::Listener
{
public:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    explicit EffectsBar (juce::AudioProcessorValueTreeState& apvts);
    ~EffectsBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    // Keeps each pedal's LED in step with its footswitch.
    void buttonClicked (juce::Button*) override;

private:
    // Makes the knob a dragged rotary without a value box, bound to the parameter, and shows it.
    void attachKnob (juce::Slider& knob, const juce::String& parameterId, std::unique_ptr<SliderAttachment>& attachment);

    // Each attachment is declared after the control it binds, so on destruction it goes first and
    // never outlives its control.
    juce::Slider odDriveKnob;
    std::unique_ptr<SliderAttachment> odDriveAttachment;
    juce::Slider odToneKnob;
    std::unique_ptr<SliderAttachment> odToneAttachment;
    juce::Slider odLevelKnob;
    std::unique_ptr<SliderAttachment> odLevelAttachment;
    juce::ToggleButton odSwitch;
    std::unique_ptr<ButtonAttachment> odSwitchAttachment;
    juce::Slider ngThresholdKnob;
    std::unique_ptr<SliderAttachment> ngThresholdAttachment;
    juce::ToggleButton ngSwitch;
    std::unique_ptr<ButtonAttachment> ngSwitchAttachment;
    OnOffLed ngLed;
    OnOffLed odLed;
    OnOffLed reverbLed;
    OnOffLed delayLed;
    juce::ToggleButton reverbSwitch;
    std::unique_ptr<ButtonAttachment> reverbSwitchAttachment;
    juce::Slider reverbTimeKnob;
    std::unique_ptr<SliderAttachment> reverbTimeAttachment;
    juce::Slider reverbToneKnob;
    std::unique_ptr<SliderAttachment> reverbToneAttachment;
    juce::Slider reverbMixKnob;
    std::unique_ptr<SliderAttachment> reverbMixAttachment;
    juce::ToggleButton delaySwitch;
    std::unique_ptr<ButtonAttachment> delaySwitchAttachment;
    juce::Slider delayTimeKnob;
    std::unique_ptr<SliderAttachment> delayTimeAttachment;
    juce::Slider delayFeedbackKnob;
    std::unique_ptr<SliderAttachment> delayFeedbackAttachment;
    juce::Slider delayMixKnob;
    std::unique_ptr<SliderAttachment> delayMixAttachment;
    // The state is only referred to; it must outlive the bar, since the attachments use it until
    // they are destroyed.
    juce::AudioProcessorValueTreeState& apvts;
    // Declared last, so it is destroyed first of all members; the destructor has already removed
    // it from the component by then.
    EffectsLookAndFeel effectsLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsBar)
};
