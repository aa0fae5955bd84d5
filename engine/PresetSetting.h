#pragma once

#include <juce_core/juce_core.h>
#include <memory>

// One preset of an amp model: parameter state plus the cabinet choice.
struct PresetSetting
{
    juce::String name;
    std::shared_ptr<juce::XmlElement> state;
    bool isUserPreset = false;
    juce::String customIRFileName;
    int factoryCabIrIndex = 0;
    bool cabInUse = true;

    // Fills name, cabinet fields and state from one preset element.
    void readFromXml (const juce::XmlElement& element);

    JUCE_LEAK_DETECTOR (PresetSetting)
};
