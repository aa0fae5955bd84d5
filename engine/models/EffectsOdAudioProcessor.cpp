/*
 * Only defaulted construction and destruction; everything else is inherited from
 * HornetAudioProcessor.
 */
#include "EffectsOdAudioProcessor.h"

namespace Effects_OD
{
    AudioProcessor::AudioProcessor() = default;
    AudioProcessor::~AudioProcessor() = default;
}
