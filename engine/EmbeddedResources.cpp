#include "EmbeddedResources.h"

// The resource table arrives with the edition's resources.
const char* getEmbeddedResource (juce::String&, int&)
{
    return nullptr;
}

bool isEmbeddedResourceName (const juce::String& fileName)
{
    return fileName.startsWith ("memory:");
}
