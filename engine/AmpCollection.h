#pragma once

#include "FactoryIr.h"
#include "SoundSettings.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The processor's selection: amp models, the current one, factory cabinets and the cabinet choice.
// currentAmpIndex and cabIrOn are read by the audio thread, hence atomic.
struct AmpCollection
{
    // Finds an embedded resource by source file name (as getEmbeddedResource does).
    using ResourceLookup = std::function<const char* (juce::String& name, int& size)>;

    std::atomic<int> currentAmpIndex { 0 };
    std::vector<std::unique_ptr<FactoryIr>> factoryIrs;
    int selectedFactoryIr = 0;
    bool customIrInUse = false;
    std::atomic<bool> cabIrOn { true };
    juce::String customIrFilename;
    std::vector<std::shared_ptr<SoundSettings>> amps;

    // Fills the factory cabinet list from the embedded resources. A cabinet that is not
    // embedded keeps its place in the list with no data.
    void loadFactoryIrs();
    void loadFactoryIrs (const ResourceLookup& lookup);

    // Appends every amp definition named by the embedded amp list, with its user presets.
    // A definition that does not decode, decipher or parse is left out.
    void loadAmps();
    void loadAmps (const ResourceLookup& lookup);

    // The current amp model: the entry at currentAmpIndex, else the first, else none.
    std::shared_ptr<SoundSettings> getCurrentSoundSettings() const;

    JUCE_LEAK_DETECTOR (AmpCollection)
};
