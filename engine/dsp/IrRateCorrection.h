#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Level correction for a normalised impulse response at the processing rate.
//
// A response is resampled to the processing rate and then scaled by 0.125 / sqrt (energy). A
// response resampled to a higher rate has more samples of about the same size, so its energy,
// and with it the normalised response's gain, depends on the rate (about +3 dB per stage at
// 96000 Hz). The stage gains were set at 48000 Hz: multiplying the normalised response by this
// factor gives it the gain it has at 48000 Hz, at any processing rate, and leaves it unchanged
// at 48000 Hz.
//
// The factor is the ratio of the normalised response's mean gain over the guitar's range
// (100 Hz to 5 kHz) at 48000 Hz to that at the processing rate, each taken from the response
// resampled the way the convolution resamples it (ImpulseResponseLoader::resample).
class IrRateCorrection
{
public:
    // The factor for a mono response recorded at responseRate, processed at processingRate:
    // exactly 1 at the reference rate, and when a rate is not a positive number or the response is empty.
    static float factorFor (const juce::AudioBuffer<float>& response, double responseRate, double processingRate);

    // The same, given the response already resampled to processingRate (not normalised).
    static float factorFor (const juce::AudioBuffer<float>& response, double responseRate,
                            const juce::AudioBuffer<float>& atProcessingRate, double processingRate);

private:
    IrRateCorrection() = delete;
};
