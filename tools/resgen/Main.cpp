/*
 * Command-line entry for the resource generator. With --report and a source folder, it prints
 * measurements and needs no key. Otherwise it writes all resources from a source folder into an
 * output folder, enciphering definitions with the key file's contents. Paths are taken relative to
 * the working directory. Usage errors exit 2, and any thrown exception prints its message and
 * exits 1.
 */
#include "ResourceGenerator.h"

#include <iostream>
#include <stdexcept>

// torvo_resgen <outputFolder> <sourceFolder> <definitionKeyFile>
// torvo_resgen --report <sourceFolder>
int main (int argc, char* argv[])
{
    try
    {
        if (argc == 3 && juce::String (argv[1]) == "--report")
        {
            ResourceGenerator (juce::File (juce::String::fromUTF8 (argv[2])), {}).printReport();
            return 0;
        }

        if (argc != 4)
        {
            std::cerr << "usage: torvo_resgen <outputFolder> <sourceFolder> <definitionKeyFile>\n"
                         "       torvo_resgen --report <sourceFolder>\n";
            return 2;
        }

        const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
        const juce::File source (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2])));
        const juce::File keyFile (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[3])));
        const auto key = keyFile.loadFileAsString();

        // The whole file content counts toward the 16 bytes, so a trailing newline adds a byte.
        if (key.getNumBytesAsUTF8() != 16)
        {
            std::cerr << "torvo_resgen: the key file must hold a 16-byte key: " << keyFile.getFullPathName() << "\n";
            return 2;
        }

        ResourceGenerator (source, key).writeAll (output);
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "torvo_resgen: " << e.what() << "\n";
        return 1;
    }
}
