#pragma once

#include "AmpProcessor.h"

#include <cstdint>

// The amp model stage with a clock the test moves by hand.
class ClockedAmp : public AmpProcessor
{
public:
    using AmpProcessor::AmpProcessor;
    std::uint32_t now = 1000;

protected:
    std::uint32_t getMillisecondCounter() const override { return now; }
};
