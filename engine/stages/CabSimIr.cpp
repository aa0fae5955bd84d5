#include "CabSimIr.h"

#include "../Edition.h"

CabSimIr::CabSimIr (std::shared_ptr<SoundSettings> settings, float gainToUse, const AmpCollection* selectionToUse)
    : IRProcessor (std::move (settings), gainToUse),
      selection (selectionToUse)
{
    if (chooseResponse())
        loadIr();
}

CabSimIr::~CabSimIr() = default;

bool CabSimIr::chooseResponse()
{
    return getEdition().chooseCabinetResponse (soundSettings.get(), selection, irName, rawData, rawSize);
}

void CabSimIr::setSoundSettings (std::shared_ptr<SoundSettings> settings)
{
    TorvoAudioProcessorBase::setSoundSettings (settings);

    // Without an amp model the stage keeps its response and gain.
    if (settings == nullptr)
        return;

    if (chooseResponse())
        loadIr();

    gain = settings->cabIr.gain;
}
