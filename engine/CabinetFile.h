#pragma once

#include <juce_core/juce_core.h>

// The checks a custom cabinet file must pass, whoever names it (the chooser, a preset, a state).
class CabinetFile
{
public:
    enum class Status
    {
        usable,
        notFound,           // no file at that path (or a folder)
        unsupportedFormat   // not a WAV of 16 or 24 bits at 44100, 48000 or 96000 Hz with samples, in full,
                            // of a cabinet's size (ImpulseResponseLoader::checkFile), in a regular file
    };

    static Status check (const juce::File& file);

    // A path as the cabinet stage resolves it (relative to the working folder); empty: not found.
    static Status check (const juce::String& path);
    static juce::File resolve (const juce::String& path);
};
