#pragma once

#include "AmpBarControls.h"
#include "ClipLed.h"
#include "ThreeWayIRFileSwitch.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class TorvoAudioProcessor;

// The second edition's amp control bar: input, drive, tone, depth, master and output knobs, the
// fx switch, the input clip LED and the three-way cabinet switch, which it keeps in step with
// "cabSim_type" both ways.
class AmpButtonBar : public juce::Component,
                     public ThreeWayIRFileSwitch::Listener,
                     public juce::AudioProcessorValueTreeState::Listener
{
public:
    AmpButtonBar (TorvoAudioProcessor& processor, juce::AudioProcessorValueTreeState& apvts);
    ~AmpButtonBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void threeWaySwitchChanged (ThreeWayIRFileSwitch* changedSwitch) override;
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    ThreeWayIRFileSwitch& getCabinetSwitch() noexcept { return cabinetSwitch; }

private:
    // Before the shared controls, which attach it after master.
    juce::Slider depthKnob;
    std::unique_ptr<AmpBarControls::SliderAttachment> depthAttachment;
    AmpBarControls controls;
    ThreeWayIRFileSwitch cabinetSwitch;
    ClipLed clipLed;
    TorvoAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& apvts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpButtonBar)
};
