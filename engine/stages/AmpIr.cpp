#include "AmpIr.h"

AmpIr::AmpIr (std::shared_ptr<SoundSettings> settings, float gainToUse)
    : IRProcessor (std::move (settings), gainToUse)
{
    loadIr();
}

AmpIr::~AmpIr() = default;

void AmpIr::setSoundSettings (std::shared_ptr<SoundSettings> settings)
{
    const PendingIrLoad::ScopedPosting posting (pendingLoad);
    TorvoAudioProcessorBase::setSoundSettings (settings);

    // Without an amp model the stage keeps its response and gain.
    if (settings == nullptr)
        return;

    irName = settings->ampIr.irFileName;
    loadIr();
    gain = settings->ampIr.gain;
}
