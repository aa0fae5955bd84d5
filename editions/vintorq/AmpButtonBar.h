#pragma once

#include "AmpBarControls.h"
#include "AmpButtonBarBase.h"
#include "MultiIrComponent.h"

// The amp control bar: input, drive, tone, master and output knobs, the fx switch,
// the input clip LED and the cabinet chooser.
class AmpButtonBar : public AmpButtonBarBase
{
public:
    AmpButtonBar (TorvoAudioProcessor& processor, juce::AudioProcessorValueTreeState& apvts);
    ~AmpButtonBar() override = default;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    AmpBarControls controls;
    std::unique_ptr<MultiIrComponent> cabinetChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpButtonBar)
};
