/*
 * Looks a resource up by comparing its source file name against every entry in turn, then fetches
 * the data through the resource name at the same index.
 */
#include "EmbeddedResources.h"

#include <cstring>

const char* getEmbeddedResource (juce::String& name, int& size)
{
    static constexpr const char* prefix = "memory:";
    const auto index = name.indexOf (prefix);

    // Example: memory:cab.wav becomes cab.wav, and the caller's string keeps that change.
    if (index >= 0)
        name = name.substring (0, index) + name.substring (index + (int) std::strlen (prefix));

    const auto* fileName = name.toRawUTF8();

    for (int i = 0; i < BinaryDataSizes::namedResourceListSize; ++i)
        if (std::strcmp (BinaryData::originalFilenames[i], fileName) == 0)
            return BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);

    return nullptr;
}

bool isEmbeddedResourceName (const juce::String& fileName)
{
    return fileName.startsWith ("memory:");
}
