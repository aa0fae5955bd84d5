#pragma once

#include "AmpLookAndFeel.h"
#include "AmpTopBar.h"
#include "EffectsBar.h"
#include "LeftRightSwitchLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class TorvoAudioProcessor;

// The whole panel: the current amp's background, the edition's amp bar, the top bar, the
// pedalboard, the input-channel switch where the edition has one, and the version label.
class MainComponent : public juce::Component
{
public:
    MainComponent (juce::AudioProcessorValueTreeState& apvts, TorvoAudioProcessor& processor);
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    EffectsBar& getEffectsBar() noexcept { return effectsBar; }
    juce::Component& getAmpButtonBar() noexcept { return *ampButtonBar; }

private:
    // The input-channel switch is on the panel: the edition has one and this is the standalone application.
    static bool showsInputSwitch();

    juce::AudioProcessorValueTreeState& apvts;
    std::unique_ptr<juce::Component> ampButtonBar;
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
