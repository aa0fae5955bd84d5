/*
 * Supplies this edition's panel details to the shared editor through EditorEdition: it builds the
 * AmpButtonBar with its cabinet switch and gives the bar's bounds, the knob image prefix and the
 * switch images.
 */
#include "KelpinEditorEdition.h"

#include "AmpButtonBar.h"
#include "EditorImages.h"

const EditorEdition& getEditorEdition()
{
    // One instance for the program's lifetime, created on the first call.
    static const KelpinEditorEdition edition;
    return edition;
}

std::unique_ptr<juce::Component> KelpinEditorEdition::createAmpButtonBar (TorvoAudioProcessor& processor,
                                                                          juce::AudioProcessorValueTreeState& apvts) const
{
    return std::make_unique<AmpButtonBar> (processor, apvts);
}

juce::Rectangle<int> KelpinEditorEdition::getAmpButtonBarBounds() const
{
    // Wide enough for the bar's last child, the output knob, which ends at x 741.
    return { 166, 418, 1000, 102 };
}

bool KelpinEditorEdition::hasInputSwitch() const
{
    return false;
}

const char* KelpinEditorEdition::getAmpKnobPrefix() const
{
    return "quon_knob00";
}

juce::Image KelpinEditorEdition::getSwitchImage (bool isOn) const
{
    return EditorImages::fromResourceName (isOn ? "quon_3way_up_40px_png" : "quon_3way_down_40px_png");
}
