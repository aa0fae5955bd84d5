#pragma once

#include "CabinetChoice.h"
#include "IRProcessor.h"

// Cabinet stage: loads the response it was handed, as the processor chose it for the current
// amp model and cabinet choice.
class CabSimIr : public IRProcessor
{
public:
    CabSimIr (std::shared_ptr<SoundSettings> settings, float gain, CabinetChoice choice = {});
    ~CabSimIr() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

    // Loads the response of the choice it holds and takes the definition's cabinet gain.
    void setSoundSettings (std::shared_ptr<SoundSettings> settings) override;

    // What the next setSoundSettings and a preparation load (any thread but the audio thread).
    void setChoice (CabinetChoice newChoice);

private:
    // A prepared stage that holds no response (the choice named none it could read) takes the
    // choice's fallback: never the unfiltered, amplified signal. True when it took one, to be loaded.
    bool chooseFallback();

    // Takes the response the choice names; false when it names none, which keeps the previous one.
    bool chooseResponse();

    // Under the response poster's lock, like the response it leads to.
    CabinetChoice choice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabSimIr)
};
