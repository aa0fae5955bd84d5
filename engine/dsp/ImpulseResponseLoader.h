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

    // An invalid response when the data does not read as audio with at least one sample. Files
    // are read as WAV only, and only once they pass checkFile.
    static Response read (const void* data, size_t dataSize, size_t sizeLimit);
    static Response read (const juce::File& file, size_t sizeLimit);

    // What a file must be before anything opens it: a regular file (a link counts as what it
    // points to: never a pipe, a device or a folder), and no larger than a WAV of the longest
    // response kept from a file, at the highest rate and widest samples the chooser accepts,
    // in stereo, with room for its other chunks. Looks at the file system entry only.
    enum class FileCheck
    {
        usable,
        missing,       // nothing there, or a name the file system cannot take
        notRegular,
        tooLarge
    };

    static FileCheck checkFile (const juce::File& file);

    static constexpr int longestFileSeconds = 5;
    static constexpr juce::int64 maxFileBytes = (juce::int64) longestFileSeconds * 96000 * 2 * 3 + (1 << 20);

    // A WAV reader for a file that passes checkFile, else none.
    static std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file);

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
    static Response read (std::unique_ptr<juce::AudioFormatReader> reader, size_t sizeLimit);

    ImpulseResponseLoader() = delete;
};
