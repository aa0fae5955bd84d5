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

bool CabSimIr::chooseFallback()
{
    if ((int) sampleRate.load() < 1 || hasPostedResponse())
        return false;

    if (selection != nullptr)
    {
        auto index = selection->selectedFactoryIr.load();

        for (int i = 0; ! selection->isUsableFactoryIr (index) && (size_t) i < selection->factoryIrs.size(); ++i)
            index = i;

        if (selection->isUsableFactoryIr (index))
        {
            rawData = selection->factoryIrs[(size_t) index]->data;
            rawSize = selection->factoryIrs[(size_t) index]->size;
            return true;
        }
    }

    // Without factory cabinets (the user's file could not be read): the model's own.
    const auto own = soundSettings != nullptr ? soundSettings->cabIr.irFileName : juce::String();

    if (own.isEmpty() || (rawData == nullptr && irName == own))
        return false;

    irName = own;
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
