// torvo_imagegen <set> <outputFolder> [<fontFile>]: draws the images of one resource set
// ("shared", "vintorq" or "kelpin") into outputFolder.
#include "ImageSet.h"
#include "LabelFont.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    // Any set name outside ImageSet::getSetNames() gets the usage text listing the valid names and
    // exit code 2.
    if (argc < 3 || argc > 4 || ! ImageSet::getSetNames().contains (juce::String::fromUTF8 (argv[1])))
    {
        std::cerr << "usage: torvo_imagegen <" << ImageSet::getSetNames().joinIntoString ("|") << "> <outputFolder> [<fontFile>]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    const auto set = juce::String::fromUTF8 (argv[1]);
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto folder = cwd.getChildFile (juce::String::fromUTF8 (argv[2]));
    const auto fontFile = argc > 3 ? cwd.getChildFile (juce::String::fromUTF8 (argv[3]))
                                   : juce::File (TORVO_IMAGEGEN_DEFAULT_FONT);

    // An unreadable typeface only triggers a warning; the images are drawn anyway.
    if (! LabelFont::load (fontFile))
        std::cerr << "torvo_imagegen: cannot read the label typeface " << fontFile.getFullPathName()
                  << "; printing with the default typeface\n";

    // Any failure reported by writeAll prints its message and exits with 1.
    const auto result = ImageSet::writeAll (set, folder);

    if (result.failed())
    {
        std::cerr << "torvo_imagegen: " << result.getErrorMessage() << "\n";
        return 1;
    }

    return 0;
}
