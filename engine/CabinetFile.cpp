/*
 * Decides whether a path or file can serve as a custom cabinet. The loader's type and size screen
 * runs first, then the file is opened as WAV and its bit depth, sample rate, channels and length
 * are checked. Last, a one-frame read shows whether the declared samples fit inside the stream.
 * Paths are resolved against the working folder.
 */
#include "CabinetFile.h"

#include "dsp/ImpulseResponseLoader.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    // The header's sample count must be there: the data that the first frame starts must end
    // inside the file.
    bool holdsAllSamples (juce::AudioFormatReader& reader, juce::int64 streamLength)
    {
        // For example, 2 channels at 24 bits give 6 bytes per frame.
        const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) reader.bitsPerSample / 8;

        if (bytesPerFrame <= 0 || reader.input == nullptr)
            return false;

        juce::AudioBuffer<float> frame ((int) reader.numChannels, 1);

        // Reading one frame leaves the stream just past it, so the position minus one frame is
        // where the samples begin.
        if (! reader.read (&frame, 0, 1, 0, true, true))
            return false;

        const auto dataStart = reader.input->getPosition() - bytesPerFrame;
        // For example, samples starting at byte 44 with 1000 frames of 6 bytes need a stream of at
        // least 6044 bytes.
        return dataStart >= 0 && dataStart + (juce::int64) reader.lengthInSamples * bytesPerFrame <= streamLength;
    }
}

juce::File CabinetFile::resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

CabinetFile::Status CabinetFile::check (const juce::String& path)
{
    if (path.isEmpty())
        return Status::notFound;

    return check (resolve (path));
}

CabinetFile::Status CabinetFile::check (const juce::File& file)
{
    // Nothing is opened that is not a regular file of a cabinet's size.
    switch (ImpulseResponseLoader::checkFile (file))
    {
        case ImpulseResponseLoader::FileCheck::missing:     return Status::notFound;
        // A folder counts as not found; any other non-regular file counts as an unsupported
        // format.
        case ImpulseResponseLoader::FileCheck::notRegular:  return file.isDirectory() ? Status::notFound : Status::unsupportedFormat;
        case ImpulseResponseLoader::FileCheck::tooLarge:    return Status::unsupportedFormat;
        case ImpulseResponseLoader::FileCheck::usable:      break;
    }

    const auto reader = ImpulseResponseLoader::openWav (file);

    if (reader == nullptr)
        return Status::unsupportedFormat;

    // With no input stream the length is 0, so the sample check below fails.
    const auto length = reader->input != nullptr ? reader->input->getTotalLength() : (juce::int64) 0;

    const auto bits = reader->bitsPerSample;
    const auto rate = reader->sampleRate;
    // Only integer samples at 16 or 24 bits and exactly 44100, 48000 or 96000 Hz pass.
    const auto format = (bits == 16 || bits == 24) && ! reader->usesFloatingPointData
                     && (rate == 44100.0 || rate == 48000.0 || rate == 96000.0);

    if (! format || reader->numChannels == 0 || reader->lengthInSamples <= 0 || ! holdsAllSamples (*reader, length))
        return Status::unsupportedFormat;

    return Status::usable;
}
