#pragma once

#include "CabinetFile.h"
#include "FactoryIr.h"
#include "GuardedString.h"
#include "SoundSettings.h"
#include "stages/CabinetChoice.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The processor's selection: amp models, the current one, factory cabinets and the cabinet choice.
// A state restore writes the choice on the host's thread while the menus read it on the message
// thread: the fields are atomics, the file name a guarded text. The audio thread reads only
// currentAmpIndex and cabIrOn.
struct AmpCollection
{
    // Finds an embedded resource by source file name (as getEmbeddedResource does).
    using ResourceLookup = std::function<const char* (juce::String& name, int& size)>;

    std::atomic<int> currentAmpIndex { 0 };
    std::vector<std::unique_ptr<FactoryIr>> factoryIrs;
    std::atomic<int> selectedFactoryIr { 0 };
    std::atomic<bool> customIrInUse { false };
    std::atomic<bool> cabIrOn { true };
    GuardedString customIrFilename;
    std::vector<std::shared_ptr<SoundSettings>> amps;

    // Fills the factory cabinet list from the embedded resources. A cabinet that is not
    // embedded keeps its place in the list with no data.
    void loadFactoryIrs();
    void loadFactoryIrs (const ResourceLookup& lookup);

    // Appends every amp definition named by the embedded amp list, with its user presets.
    // A definition that does not decode, decipher or parse is left out.
    void loadAmps();
    void loadAmps (const ResourceLookup& lookup);

    // True when the factory list has an entry at this index with data.
    bool isUsableFactoryIr (int index) const;

    // Makes the cabinet choice name a response the cabinet stage can take: a custom file in use
    // that fails the checks gives way to the selected factory cabinet (its name is kept for the
    // menu), and a factory index without a usable entry to the first cabinet. Returns the custom
    // file's status (usable when none is in use).
    CabinetFile::Status settleCabinetChoice();

    // What the cabinet stage loads for this amp model and the cabinet choice: the response the
    // edition names, and as its fallback the selected factory cabinet, else the first usable one,
    // else the model's own cabinet.
    CabinetChoice chooseCabinet (const SoundSettings* settings) const;

    // The current amp model: the entry at currentAmpIndex, else the first, else none.
    std::shared_ptr<SoundSettings> getCurrentSoundSettings() const;

    JUCE_LEAK_DETECTOR (AmpCollection)
};
