#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// Build-time settings of one edition. Each edition library defines getEditionSettings().
struct EditionSettings
{
    juce::String productName;     // product display name, also names the settings and preset files
    juce::String version;         // "1.0.2"
    juce::String definitionKey;   // 16-character key of the enciphered amp definitions
    juce::String ampListResource; // source file name of the embedded amp list

    struct FactoryCabinet
    {
        juce::String displayName;     // text of the cabinet menu item
        juce::String sourceFileName;  // embedded WAV
    };

    std::vector<FactoryCabinet> factoryCabinets; // menu order; empty in an edition without them
};

const EditionSettings& getEditionSettings();
