#pragma once

#include "ClipLed.h"

#include <juce_audio_processors/juce_audio_processors.h>

class TorvoAudioProcessor;

// Base of the amp control bar: the processor, its parameter tree and the input clip LED.
class AmpButtonBarBase : public juce::Component
{
public:
    AmpButtonBarBase (TorvoAudioProcessor& processor, juce::AudioProcessorValueTreeState& apvts);
    ~AmpButtonBarBase() override = default;

protected:
    TorvoAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& apvts;
    ClipLed clipLed;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpButtonBarBase)
};
