#pragma once

#include <juce_graphics/juce_graphics.h>

// Every image of the first edition's resource set, by source file name and pixel size.
class ImageSet
{
public:
    struct Entry
    {
        juce::String fileName;
        int width;
        int height;
    };

    static juce::Array<Entry> getEntries();

    // The image drawn for one file name; invalid for a name that is not in the set.
    static juce::Image render (const juce::String& fileName);

    // Draws every image and writes it as PNG into folder (created when missing), touching no other file.
    static juce::Result writeAll (const juce::File& folder);

    static juce::String ampKnobFileName (int frame);
    static juce::String pedalKnobFileName (int frame);
};
