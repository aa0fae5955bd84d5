/*
 * Turns an audio file or memory block into a mono impulse response and fits it to a processing
 * rate. The file path first classifies the path with checkFile, opens it as WAV only and clamps
 * the header's length to the file size. Both sources then end in the reader overload, which keeps
 * the first channel and the reader's rate. prepareForRate resamples through referenceRate and
 * measures the rate correction on the resampled samples before they are normalised. It then
 * normalises by channel energy and applies that correction.
 */
#include "ImpulseResponseLoader.h"

#include "BandLimitedResampler.h"
#include "IrRateCorrection.h"

#include <numeric>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

// The memory stream does not copy the data, but the reader is used up inside this call, so the
// data only has to live until it returns.
ImpulseResponseLoader::Response ImpulseResponseLoader::read (const void* data, size_t dataSize, size_t sizeLimit)
{
    if (data == nullptr || dataSize == 0)
        return {};

    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    // A block that no registered format recognises gives a null reader, which the reader overload
    // turns into an empty Response.
    return read (std::unique_ptr<juce::AudioFormatReader> (manager.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, dataSize, false))),
                 sizeLimit);
}

// A header claiming 1,000,000 samples in a 40,000-byte stereo 16-bit file is cut to 40000 / (2 x
// 2) = 10,000; the bit-depth test keeps the divisor above zero.
ImpulseResponseLoader::Response ImpulseResponseLoader::read (const juce::File& file, size_t sizeLimit)
{
    auto reader = openWav (file);

    // No more samples than the file can hold, whatever its header says.
    if (reader != nullptr && reader->numChannels > 0 && reader->bitsPerSample >= 8)
        reader->lengthInSamples = juce::jmin (reader->lengthInSamples,
                                              file.getSize() / ((juce::int64) reader->numChannels * (reader->bitsPerSample / 8)));

    return read (std::move (reader), sizeLimit);
}

// Classifies the path without opening it: missing, not a regular file, larger than maxFileBytes,
// or usable.
ImpulseResponseLoader::FileCheck ImpulseResponseLoader::checkFile (const juce::File& file)
{
   #if JUCE_WINDOWS
    // No pipes or devices under a file name here.
    if (! file.existsAsFile())
        return file.exists() ? FileCheck::notRegular : FileCheck::missing;

    const auto size = file.getSize();
   #else
    // stat, not open: opening a named pipe waits for a writer. It follows links.
    struct stat info {};

    // An empty File has no path to stat, so it counts as missing, as does any stat failure.
    if (file == juce::File() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return FileCheck::missing;

    if (! S_ISREG (info.st_mode))
        return FileCheck::notRegular;

    const auto size = (juce::int64) info.st_size;
   #endif

    // A file of exactly maxFileBytes is still usable.
    return size > maxFileBytes ? FileCheck::tooLarge : FileCheck::usable;
}

std::unique_ptr<juce::AudioFormatReader> ImpulseResponseLoader::openWav (const juce::File& file)
{
    if (checkFile (file) != FileCheck::usable)
        return {};

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        return {};

    juce::WavAudioFormat wav;
    // The reader takes ownership of the stream; with the flag set, the stream is deleted if WAV
    // parsing fails.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (stream.release(), true));
}

ImpulseResponseLoader::Response ImpulseResponseLoader::read (std::unique_ptr<juce::AudioFormatReader> reader, size_t sizeLimit)
{
    // The negated comparison also rejects a NaN rate.
    if (reader == nullptr || reader->numChannels == 0 || reader->lengthInSamples <= 0 || ! (reader->sampleRate > 0.0))
        return {};

    const auto fileLength = (size_t) reader->lengthInSamples;
    // A sizeLimit of 0 loads the whole file; a limit of 48000 on a 100000-sample file loads 48000.
    // The count is capped at int's largest value because AudioBuffer sizes are int.
    const auto toLoad = (int) juce::jmin ((size_t) std::numeric_limits<int>::max(),
                                          sizeLimit == 0 ? fileLength : juce::jmin (sizeLimit, fileLength));

    // Read as many channels as the reader gives (at most two), keep the first.
    juce::AudioBuffer<float> all (juce::jlimit (1, 2, (int) reader->numChannels), toLoad);
    reader->read (all.getArrayOfWritePointers(), all.getNumChannels(), 0, toLoad);

    Response response;
    response.samples.setSize (1, toLoad);
    // Only channel 0 goes into the mono result.
    response.samples.copyFrom (0, 0, all, 0, 0, toLoad);
    response.sampleRate = reader->sampleRate;
    return response;
}

namespace
{
    // Linear interpolation with a two-pole low-pass, as juce::dsp::Convolution resamples.
    juce::AudioBuffer<float> resampleLinearly (const juce::AudioBuffer<float>& samples, double sourceRate,
                                               double destinationRate)
    {
        if (sourceRate == destinationRate)
            return samples;

        const auto factorReading = sourceRate / destinationRate;

        // MemoryAudioSource takes a non-const buffer, so it reads a copy rather than the caller's
        // samples.
        juce::AudioBuffer<float> original = samples;
        juce::MemoryAudioSource memorySource (original, false);
        juce::ResamplingAudioSource resamplingSource (&memorySource, false, samples.getNumChannels());

        // Example: 1000 samples from 44100 to 48000 Hz give a ratio of 0.91875 and round (1088.4)
        // = 1088 samples.
        const auto finalSize = juce::roundToInt (juce::jmax (1.0, samples.getNumSamples() / factorReading));
        resamplingSource.setResamplingRatio (factorReading);
        // A block size of the whole output lets the single getNextAudioBlock call fill it.
        resamplingSource.prepareToPlay (finalSize, sourceRate);

        juce::AudioBuffer<float> result (samples.getNumChannels(), finalSize);
        resamplingSource.getNextAudioBlock ({ &result, 0, result.getNumSamples() });
        return result;
    }
}

juce::AudioBuffer<float> ImpulseResponseLoader::resample (const juce::AudioBuffer<float>& samples, double sourceRate,
                                                          double destinationRate)
{
    // Equal rates above referenceRate are not returned as they are: they still go down to
    // referenceRate linearly and come back up band-limited.
    if (sourceRate == destinationRate && sourceRate <= referenceRate)
        return samples;

    auto atReference = resampleLinearly (samples, sourceRate, referenceRate);

    if (destinationRate == referenceRate)
        return atReference;

    // Every path that reaches here starts from referenceRate, so the band-limited stage always
    // converts from that one rate.
    return BandLimitedResampler::resample (atReference, referenceRate, destinationRate);
}

// Scales so that the channel with the most energy has a sum of squares of 0.125 squared
// (0.015625): a lone sample of 1.0 becomes 0.125.
void ImpulseResponseLoader::normalise (juce::AudioBuffer<float>& samples)
{
    auto maxSumOfSquares = 0.0f;

    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
    {
        const auto* data = samples.getReadPointer (channel);
        const auto sum = std::accumulate (data, data + samples.getNumSamples(), 0.0f,
                                          [] (float total, float sample) { return total + sample * sample; });
        maxSumOfSquares = juce::jmax (maxSumOfSquares, sum);
    }

    // Silence stays as it is.
    const auto factor = maxSumOfSquares < 1e-8f ? 1.0f : 0.125f / std::sqrt (maxSumOfSquares);
    // The same factor goes to every channel, so their relative levels stay as they were.
    samples.applyGain (factor);
}

juce::AudioBuffer<float> ImpulseResponseLoader::prepareForRate (const Response& response, double processingRate)
{
    auto samples = resample (response.samples, response.sampleRate, processingRate);

    // The normalised response's gain depends on the rate; this gives it its gain at 48000 Hz.
    const auto correction = IrRateCorrection::factorFor (response.samples, response.sampleRate, samples, processingRate);
    // Runs after factorFor, because it scales samples in place and factorFor must see them at
    // their resampled level.
    normalise (samples);

    // A factor of exactly 1 skips a pass over the buffer.
    if (correction != 1.0f)
        samples.applyGain (correction);

    return samples;
}
