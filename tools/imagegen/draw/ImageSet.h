#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The images of one resource set, by source file name and pixel size: "shared" (what every
// edition embeds), "vintorq" and "kelpin" (each edition's own).
class ImageSet
{
public:
    struct Entry
    {
        juce::String fileName;
        int width;
        int height;
        std::function<juce::Image()> draw;
    };

    static juce::StringArray getSetNames();

    // Empty for a set name that is not one of getSetNames().
    static std::vector<Entry> getEntries (const juce::String& set);

    // The image drawn for one file name of the set; invalid for a name that is not in it.
    static juce::Image render (const juce::String& set, const juce::String& fileName);

    // Draws every image of the set and writes it as PNG into folder (created when missing),
    // touching no other file.
    static juce::Result writeAll (const juce::String& set, const juce::File& folder);

    static juce::String ampKnobFileName (int frame);        // first edition
    static juce::String kelpinKnobFileName (int frame);     // second edition
    static juce::String pedalKnobFileName (int frame);      // shared
    static juce::String kelpinSwitchFileName (int position); // 0 down, 1 middle, 2 up
};
