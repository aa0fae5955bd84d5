#include "CabSimIr.h"

CabSimIr::CabSimIr (std::shared_ptr<SoundSettings> settings, float gainToUse, CabinetChoice choiceToUse)
    : IRProcessor (std::move (settings), gainToUse),
      choice (std::move (choiceToUse))
{
    if (chooseResponse())
        loadIr();
}

CabSimIr::~CabSimIr() = default;

void CabSimIr::setChoice (CabinetChoice newChoice)
{
    const PendingIrLoad::ScopedPosting posting (pendingLoad);
    choice = std::move (newChoice);
}

bool CabSimIr::chooseResponse()
{
    if (! choice.named)
        return false;

    irName = choice.response.name;
    rawData = choice.response.data;
    rawSize = choice.response.size;
    return true;
}

bool CabSimIr::chooseFallback()
{
    if ((int) sampleRate.load() < 1 || hasPostedResponse())
        return false;

    const auto& fallback = choice.fallback;

    if (fallback.data != nullptr)
    {
        rawData = fallback.data;
        rawSize = fallback.size;
        return true;
    }

    // A response by name that is already the one that failed is not tried again.
    if (fallback.name.isEmpty() || (rawData == nullptr && irName == fallback.name))
        return false;

    irName = fallback.name;
    rawData = nullptr;
    rawSize = 0;
    return true;
}

void CabSimIr::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // A graph prepares its new stages on the message thread while a host may restore a state.
    const PendingIrLoad::ScopedPosting posting (pendingLoad);
    IRProcessor::prepareToPlay (newSampleRate, maximumExpectedSamplesPerBlock);

    // Again with the fallback, so that preparation puts it in place.
    if (chooseFallback())
        IRProcessor::prepareToPlay (newSampleRate, maximumExpectedSamplesPerBlock);
}

void CabSimIr::setSoundSettings (std::shared_ptr<SoundSettings> settings)
{
    // Choice and post in one piece: a restore on a host thread and a menu click may meet here.
    const PendingIrLoad::ScopedPosting posting (pendingLoad);
    TorvoAudioProcessorBase::setSoundSettings (settings);

    // Without an amp model the stage keeps its response and gain.
    if (settings == nullptr)
        return;

    if (chooseResponse())
        loadIr();

    if (chooseFallback())
        loadIr();

    gain = settings->cabIr.gain;
}
