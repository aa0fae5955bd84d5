/*
 * Command-line entry for torvo_render. With no arguments it prints usage and exits 2, and --help
 * prints usage and exits 0. Bad arguments exit 2, and a failed render exits 1.
 */
#include "RenderTool.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main (int argc, char** argv)
{
    // Keeps JUCE initialised, with a message manager, until main returns.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty() || args.contains ("--help"))
    {
        std::cout << RenderTool::usage();
        return args.isEmpty() ? 2 : 0;
    }

    juce::String error;
    const auto options = RenderTool::parseArguments (args, error);

    if (! options.has_value())
    {
        std::cerr << "torvo_render: " << error << "\n" << RenderTool::usage();
        return 2;
    }

    error = RenderTool::render (*options);

    if (error.isNotEmpty())
    {
        std::cerr << "torvo_render: " << error << "\n";
        return 1;
    }

    return 0;
}
