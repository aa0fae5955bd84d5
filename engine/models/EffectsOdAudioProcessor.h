#pragma once

#include "HornetAudioProcessor.h"

namespace Effects_OD
{
    // The overdrive's oversampling engine: the model stages' engine (rate, factor, channel count,
    // wet/dry mix, anti-alias filters and the block run) under the pedal's own name, with the
    // same preparation, processing and reset.
    class AudioProcessor : public HornetAudioProcessor
    {
    public:
        AudioProcessor();
        ~AudioProcessor() override;

    private:
        AudioProcessor (const AudioProcessor&) = delete;
        AudioProcessor& operator= (const AudioProcessor&) = delete;
    };
}
