#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Sample-rate conversion of a short buffer (an impulse response) by a Kaiser-windowed sinc.
//
// Every output sample is the input's band-limited value at its own instant (no delay). The
// transition band is centred on the lower rate's Nyquist frequency: flat (within 0.001 dB) to
// 20 kHz, or for a low rate to 92 % of its Nyquist frequency; images and aliases beyond it are
// 100 dB down. The kernel is tabulated once per call and read with linear interpolation.
// Allocates: not for the audio thread.
class BandLimitedResampler
{
public:
    // Every channel at destinationRate: round (length x destinationRate / sourceRate) samples,
    // at least one. Unchanged when the rates are equal or either is not a positive number.
    static juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& samples, double sourceRate,
                                              double destinationRate);

private:
    BandLimitedResampler() = delete;
};
