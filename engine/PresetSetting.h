#pragma once

#include <juce_core/juce_core.h>
#include <memory>

// One preset of an amp model: parameter state plus the cabinet choice (the cabinet fields are
// read and written as the edition says).
struct PresetSetting
{
    juce::String name;
    std::shared_ptr<juce::XmlElement> state;
    bool isUserPreset = false;
    juce::String customIRFileName;
    int factoryCabIrIndex = 0;
    bool cabInUse = true;

    // Fills name, the edition's cabinet fields and state from one preset element.
    void readFromXml (const juce::XmlElement& element);

    // The preset element: name, the edition's cabinet fields and a copy of the state as its only child.
    std::unique_ptr<juce::XmlElement> createXml (const juce::String& tagName) const;

    JUCE_LEAK_DETECTOR (PresetSetting)
};
