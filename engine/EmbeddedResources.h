#pragma once

#include <juce_core/juce_core.h>

// The part of an edition's generated resource table that shared code may use. Each edition's
// resource library defines these; the generated BinaryData.h itself is edition data and is
// never included by shared code (its sizes are compile-time constants of one edition).
namespace BinaryData
{
    // Data of a resource by its resource name (hash lookup); null and size 0 when none matches.
    const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);

    extern const char* namedResourceList[];   // resource names, in table order
    extern const char* originalFilenames[];   // source file names, same order

    // Resources that every edition carries under the same source file name.
    extern const char* torvo_delay_lofi_ir_10ms_wav;  // "torvo_delay_lofi_ir_10ms.wav"
    extern const char* _2020_4_pedals_png;            // "2020_4_pedals.png"
    extern const char* CHANNELRIGHT_png;              // "CHANNEL-RIGHT.png"
    extern const char* CHANNELLEFT_png;               // "CHANNEL-LEFT.png"
    extern const char* WorkSansRegular_ttf;           // "WorkSans-Regular.ttf"
    extern const char* pedalledon_png;                // "pedal-led-on.png"
    extern const char* amps_xml;                      // "amps.xml"
}

// Sizes of the table and of the shared resources, resolved at link time.
namespace BinaryDataSizes
{
    extern const int namedResourceListSize;
    extern const int torvo_delay_lofi_ir_10ms_wavSize;
    extern const int _2020_4_pedals_pngSize;
    extern const int CHANNELRIGHT_pngSize;
    extern const int CHANNELLEFT_pngSize;
    extern const int WorkSansRegular_ttfSize;
    extern const int pedalledon_pngSize;
    extern const int amps_xmlSize;
}

// Finds an embedded resource by its source file name. The first "memory:" in `name` is
// removed (wherever it stands) and `name` keeps that change. Returns the data and sets `size`,
// or returns null and leaves `size` untouched.
const char* getEmbeddedResource (juce::String& name, int& size);

// True for a file name that names an embedded resource ("memory:" + source file name).
bool isEmbeddedResourceName (const juce::String& fileName);
