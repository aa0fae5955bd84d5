#pragma once

#include <juce_core/juce_core.h>

// Finds an embedded resource by its source file name; a leading "memory:" is removed from `name`.
// Returns the data and sets `size`, or returns null and leaves `size` untouched.
const char* getEmbeddedResource (juce::String& name, int& size);

// True for a file name that names an embedded resource ("memory:" + source file name).
bool isEmbeddedResourceName (const juce::String& fileName);
