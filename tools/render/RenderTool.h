#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <utility>
#include <vector>

// Renders a WAV file through a TorvoAudioProcessor offline, block by block at the file's rate.
class RenderTool
{
public:
    struct Options
    {
        juce::File input, output;
        int blockSize = 256;
        std::optional<int> amp, preset;
        std::optional<juce::File> state;
        std::vector<std::pair<juce::String, float>> parameters;
        double prerollSeconds = 0.5;
    };

    // Parses the command line; on failure returns nothing and sets error.
    static std::optional<Options> parseArguments (const juce::StringArray& args, juce::String& error);

    // Renders; returns an empty string on success, else what went wrong.
    static juce::String render (const Options& options);

    static juce::String usage();

    // Longest wait for the stages to settle.
    static constexpr double settleTimeoutSeconds = 60.0;
};
