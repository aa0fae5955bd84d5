#pragma once

#include "FactoryIr.h"
#include "SoundSettings.h"

#include <memory>
#include <vector>

// The processor's selection: amp models, the current one, factory cabinets and the cabinet choice.
struct AmpCollection
{
    int currentAmpIndex = 0;
    std::vector<std::unique_ptr<FactoryIr>> factoryIrs;
    int selectedFactoryIr = 0;
    bool customIrInUse = false;
    bool cabIrOn = true;
    juce::String customIrFilename;
    std::vector<std::shared_ptr<SoundSettings>> amps;

    // Fills the factory cabinet list from the embedded resources.
    void loadFactoryIrs();

    // Appends every amp definition named by the embedded amp list, with its user presets.
    void loadAmps();

    // The current amp model: the entry at currentAmpIndex, else the first, else none.
    std::shared_ptr<SoundSettings> getCurrentSoundSettings() const;

    JUCE_LEAK_DETECTOR (AmpCollection)
};
