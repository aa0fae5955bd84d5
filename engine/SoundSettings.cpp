#include "SoundSettings.h"

bool SoundSettings::saveUserPresets() { return false; }
