#pragma once

#include "AmpButtonBar.h"
#include "AmpLookAndFeel.h"
#include "AmpTopBar.h"
#include "EffectsBar.h"
#include "LeftRightSwitchLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class TorvoAudioProcessor;

// The whole panel: the current amp's background, the amp bar, the top bar, the pedalboard,
// the input-channel switch and the version label.
class MainComponent : public juce::Component
{
public:
    MainComponent (juce::AudioProcessorValueTreeState& apvts, TorvoAudioProcessor& processor);
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    EffectsBar& getEffectsBar() noexcept { return effectsBar; }

private:
    juce::AudioProcessorValueTreeState& apvts;
    AmpButtonBar ampButtonBar;
    TorvoAudioProcessor& audioProcessor;
    AmpLookAndFeel ampLookAndFeel;
    LeftRightSwitchLookAndFeel leftRightSwitchLookAndFeel;
    EffectsBar effectsBar;

public:
    std::unique_ptr<AmpTopBar> ampTopBar;

private:
    juce::ToggleButton inputSwitch;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> inputSwitchAttachment;
    juce::Label versionLabel { {}, {} };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
