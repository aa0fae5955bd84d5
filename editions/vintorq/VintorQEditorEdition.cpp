/*
 * Supplies this edition's panel details through one shared editor-edition object: the amp bar it
 * builds, where the bar sits, whether an input switch is shown, the knob frame prefix and the
 * switch pictures.
 */
#include "VintorQEditorEdition.h"

#include "AmpButtonBar.h"
#include "EditorImages.h"

const EditorEdition& getEditorEdition()
{
    // Built on the first call and shared by every caller, AmpLookAndFeel among them.
    static const VintorQEditorEdition edition;
    return edition;
}

std::unique_ptr<juce::Component> VintorQEditorEdition::createAmpButtonBar (TorvoAudioProcessor& processor,
                                                                           juce::AudioProcessorValueTreeState& apvts) const
{
    return std::make_unique<AmpButtonBar> (processor, apvts);
}

juce::Rectangle<int> VintorQEditorEdition::getAmpButtonBarBounds() const
{
    // Wider than the panel: past its right edge the bar has no controls.
    return { 0, 418, 1280, 140 };
}

bool VintorQEditorEdition::hasInputSwitch() const
{
    return true;
}

const char* VintorQEditorEdition::getAmpKnobPrefix() const
{
    // getFrameImageName appends two frame digits and "_png" to this prefix.
    return "vintor_knob_00";
}

juce::Image VintorQEditorEdition::getSwitchImage (bool isOn) const
{
    // Loaded by file name on each call. An invalid image leads AmpLookAndFeel to call
    // drawMissingSwitch instead.
    return EditorImages::fromSourceFile (isOn ? "vintor_3way_up.png" : "vintor_3way_down.png");
}
