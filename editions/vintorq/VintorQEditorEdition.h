#pragma once

#include "EditorEdition.h"

// The first edition's panel: its amp bar with the cabinet chooser across the lower part, the
// input-channel switch in the standalone application, 60 x 60 knobs and switches.
class VintorQEditorEdition : public EditorEdition
{
public:
    std::unique_ptr<juce::Component> createAmpButtonBar (TorvoAudioProcessor& processor,
                                                         juce::AudioProcessorValueTreeState& apvts) const override;
    juce::Rectangle<int> getAmpButtonBarBounds() const override;
    bool hasInputSwitch() const override;
    const char* getAmpKnobPrefix() const override;
    juce::Image getSwitchImage (bool isOn) const override;
};
