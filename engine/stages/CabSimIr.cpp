#include "CabSimIr.h"

CabSimIr::CabSimIr (std::shared_ptr<SoundSettings> settings, float gainToUse, const AmpCollection* selectionToUse,
                    int headSize)
    : IRProcessor (std::move (settings), gainToUse, headSize),
      selection (selectionToUse)
{
    if (chooseResponse())
        loadIr();
}

CabSimIr::~CabSimIr() = default;

bool CabSimIr::chooseResponse()
{
    if (selection == nullptr)
        return false;

    if (selection->customIrInUse)
    {
        irName = selection->customIrFilename;
        rawData = nullptr;
        rawSize = 0;
        return true;
    }

    const auto index = selection->selectedFactoryIr;
    const auto& factory = selection->factoryIrs;

    if (index < 0 || (size_t) index >= factory.size() || factory[(size_t) index] == nullptr
        || factory[(size_t) index]->data == nullptr || factory[(size_t) index]->size <= 0)
        return false;

    rawData = factory[(size_t) index]->data;
    rawSize = factory[(size_t) index]->size;
    return true;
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
