#pragma once

#include "MainComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class TorvoAudioProcessor;

// The processor's editor: a fixed 1200 x 600 panel holding the main component.
class TorvoAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit TorvoAudioProcessorEditor (TorvoAudioProcessor& processor);
    ~TorvoAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    MainComponent mainComponent;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TorvoAudioProcessorEditor)
};
