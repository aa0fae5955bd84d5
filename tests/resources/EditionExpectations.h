#pragma once

#include <juce_core/juce_core.h>

#include <set>
#include <vector>

// What one edition's resource table must hold. The resource tests are built once per edition;
// each program links that edition and the one definition of expectedEdition() that describes it.
struct EditionExpectations
{
    juce::String sourceFolder;              // readable sources, relative to the source tree
    juce::StringArray ampListFileNames;     // in the order of the amp list
    int ampListBytes;

    int resourceCount;                      // every entry of the table

    struct ImpulseFormat
    {
        double sampleRate;
        int frames;
        int count;
    };

    std::vector<ImpulseFormat> definitionImpulses;  // the responses with 10-character names
    int ampResponseFrames;                  // at 192 kHz
    int toneBandFrames;                     // at 192 kHz

    int toneBands;                          // entries of "EQSettings"
    std::vector<int> bandsFromLowToHigh;    // those entries ordered by the frequency they act on

    struct Image
    {
        juce::String fileName;
        int width, height;
    };

    std::vector<Image> ownImages;           // besides the backgrounds and the knob frames
    juce::StringArray backgrounds;          // each model's, in amp-list order ("memory:" names)
    juce::String ampKnobFramePrefix;        // frame file = prefix + two digits + ".png"
    int ampKnobSize;

    std::set<juce::String> presetParameterIds;     // every factory preset sets exactly these
    bool presetsNameFactoryCabinets;               // preset elements carry the cabinet choice
    std::set<int> inputTypes;                      // of the four models together

    // The cabinet responses that come with the edition (source file names).
    juce::StringArray cabinetResponses() const;
};

const EditionExpectations& expectedEdition();

// The files every edition embeds unchanged, by source file name.
juce::StringArray sharedResourceFileNames();
