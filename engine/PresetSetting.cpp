#include "PresetSetting.h"

void PresetSetting::readFromXml (const juce::XmlElement&) {}
