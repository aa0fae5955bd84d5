#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class TorvoAudioProcessor;

// What one edition's panel does differently from the other. The shared editor calls it; each
// edition library implements it in editions/<edition>/ and defines getEditorEdition().
class EditorEdition
{
public:
    virtual ~EditorEdition() = default;

    // The amp control bar: knobs, switches, clip LED and the cabinet control.
    virtual std::unique_ptr<juce::Component> createAmpButtonBar (TorvoAudioProcessor& processor,
                                                                 juce::AudioProcessorValueTreeState& apvts) const = 0;

    // Where the amp bar sits on the 1200 x 600 panel.
    virtual juce::Rectangle<int> getAmpButtonBarBounds() const = 0;

    // Whether the panel carries the input-channel switch (then only in the standalone application).
    virtual bool hasInputSwitch() const = 0;

    // Resource-name prefix of the amp knob's 60 frames.
    virtual const char* getAmpKnobPrefix() const = 0;

    // The image of a two-position switch of the amp bar; invalid when missing.
    virtual juce::Image getSwitchImage (bool isOn) const = 0;
};

const EditorEdition& getEditorEdition();
