#pragma once

#include "../AmpCollection.h"
#include "IRProcessor.h"

// Cabinet stage: a factory cabinet or the user's file, as the processor's cabinet choice says.
class CabSimIr : public IRProcessor
{
public:
    // The selection belongs to the processor and outlives the stage.
    CabSimIr (std::shared_ptr<SoundSettings> settings, float gain, const AmpCollection* selection);
    ~CabSimIr() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void setSoundSettings (std::shared_ptr<SoundSettings> settings) override;

private:
    // A prepared stage that holds no response (the choice named none it could read) takes the
    // selected factory cabinet, else the first one, else the amp model's own cabinet: never the
    // unfiltered, amplified signal. True when it chose one, to be loaded.
    bool chooseFallback();

    // Takes the response the selection names; false when it names none (factory index outside
    // the list, or a factory entry without data), which keeps the previous response.
    bool chooseResponse();

    const AmpCollection* selection = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabSimIr)
};
