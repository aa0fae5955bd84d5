#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The look of one amp panel: coverings, grille, control plate and printing.
struct AmpModelStyle
{
    juce::String fileName;      // source file name of its background image
    juce::String modelName;     // printed on the grille
    juce::String character;     // printed under the name: the model's character, never a preset's name

    juce::Colour tolex;
    float tolexPebble;          // pebble size in pixels
    juce::Colour piping;

    bool meshGrille;            // perforated steel instead of cloth
    juce::Colour grilleWarp, grilleWeft;

    juce::Colour plate;         // control plate metal
    float plateBrush;           // strength of the brushing
    juce::Colour print;         // labels and scales on the plate

    juce::Colour logoLight, logoDark, logoEdge;
    juce::Colour accent;        // thin lines and the pilot lamp
    juce::uint32 seed;

    juce::String edition = "vintorq";   // whose amp bar the plate is printed for (PanelLayout::ampBar)
    juce::String secondModelName {};    // a panel shared by two models prints both
    juce::String secondCharacter {};

    // The panels of one edition ("vintorq" or "kelpin").
    static std::vector<AmpModelStyle> forEdition (const juce::String& edition);
};
