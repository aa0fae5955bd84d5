#pragma once

#include <juce_core/juce_core.h>

// One factory cabinet impulse response: menu text and embedded WAV data (not owned).
struct FactoryIr
{
    juce::String displayName;
    const void* data = nullptr;
    int size = 0;
};
