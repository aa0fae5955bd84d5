#pragma once

#include "ClipLed.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class TorvoAudioProcessor;

// Base of the amp control bar: the processor, its parameter tree and the input clip LED.
class AmpButtonBarBase : public juce::Component
{
public:
    AmpButtonBarBase (TorvoAudioProcessor& processor, juce::AudioProcessorValueTreeState& apvts);
    ~AmpButtonBarBase() override = default;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

protected:
    // Makes the knob a dragged rotary without a value box, bound to the parameter, and shows it.
    void attachKnob (juce::Slider& knob, const juce::String& parameterId, std::unique_ptr<SliderAttachment>& attachment);

    TorvoAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& apvts;
    ClipLed clipLed;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpButtonBarBase)
};
