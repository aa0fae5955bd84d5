#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Reads impulse responses the way the convolution stages always have: the first channel only,
// untrimmed, at most sizeLimit samples of the file (0: all), then resampled to the processing
// rate and normalised to 0.125 / sqrt (sum of squares), corrected to its level at 48000 Hz.
// Never used on the audio thread.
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

    static juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& samples, double sourceRate,
                                              double destinationRate);
    static void normalise (juce::AudioBuffer<float>& samples);

private:
    ImpulseResponseLoader() = delete;
};
