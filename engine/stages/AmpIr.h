#pragma once

#include "IRProcessor.h"

// Amp stage: the impulse response that the amp definition names for the amp.
class AmpIr : public IRProcessor
{
public:
    AmpIr (std::shared_ptr<SoundSettings> settings, float gain);
    ~AmpIr() override;

    void setSoundSettings (std::shared_ptr<SoundSettings> settings) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpIr)
};
