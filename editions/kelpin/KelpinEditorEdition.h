#pragma once

#include "EditorEdition.h"

// The second edition's panel: its amp bar with the depth knob and the three-way cabinet switch,
// no input-channel switch, 70 x 70 knobs and 40 x 40 switches.
class KelpinEditorEdition : public EditorEdition
{
public:
    std::unique_ptr<juce::Component> createAmpButtonBar (TorvoAudioProcessor& processor,
                                                         juce::AudioProcessorValueTreeState& apvts) const override;
    juce::Rectangle<int> getAmpButtonBarBounds() const override;
    bool hasInputSwitch() const override;
    const char* getAmpKnobPrefix() const override;
    juce::Image getSwitchImage (bool isOn) const override;
};
