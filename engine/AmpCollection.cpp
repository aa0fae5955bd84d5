#include "AmpCollection.h"

void AmpCollection::loadFactoryIrs() {}

void AmpCollection::loadAmps() {}

std::shared_ptr<SoundSettings> AmpCollection::getCurrentSoundSettings() const
{
    if ((size_t) currentAmpIndex < amps.size())
        return amps[(size_t) currentAmpIndex];

    if (! amps.empty())
        return amps.front();

    return {};
}
