#pragma once

#include "SoundSettings.h"

#include <memory>

// How the editor drives the processor's amp and preset selection.
class ISoundSettingsChanged
{
public:
    virtual ~ISoundSettingsChanged() = default;
    virtual void soundSettingsChanged (bool keepParameters) = 0;
    virtual void applyCurrentPreset() = 0;
    virtual std::shared_ptr<SoundSettings> getCurrentSoundSettings() = 0;
};
