#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Reads impulse responses the way the convolution stages always have: the first channel only,
// untrimmed, at most sizeLimit samples of the file (0: all), then resampled to the processing
// rate and normalised to 0.125 / sqrt (sum of squares), corrected to its level at 48000 Hz.
// Never used on the audio thread.
//
// 48000 Hz is the reference: the stages were voiced there, with the response resampled as
// juce::dsp::Convolution resamples. Any other processing rate gets that 48000 Hz response
// resampled band-limited, so that it has the same tone at every rate.
class ImpulseResponseLoader
{
public:
    struct Response
    {
        juce::AudioBuffer<float> samples;   // one channel
        double sampleRate = 0.0;

        bool isValid() const noexcept { return samples.getNumSamples() > 0 && sampleRate > 0.0; }
    };

    // An invalid response when the data does not read as audio with at least one sample.
    static Response read (const void* data, size_t dataSize, size_t sizeLimit);
    static Response read (const juce::File& file, size_t sizeLimit);
    static Response read (std::unique_ptr<juce::InputStream> stream, size_t sizeLimit);

    // The response at the processing rate, normalised, with the level correction for the rate
    // (IrRateCorrection): the samples the convolution runs.
    static juce::AudioBuffer<float> prepareForRate (const Response& response, double processingRate);

    static constexpr double referenceRate = 48000.0;

    // At the reference rate as JUCE's convolution resamples (linear interpolation with a two-pole
    // filter); at another rate that reference response by BandLimitedResampler. A response at
    // the processing rate stays as it is when that rate is not above the reference.
    static juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& samples, double sourceRate,
                                              double destinationRate);
    static void normalise (juce::AudioBuffer<float>& samples);

private:
    ImpulseResponseLoader() = delete;
};
