#pragma once

// Cabinet file names that nothing may wait on or read through: made in a folder of the test's
// own (sparse files, a named pipe), never in the real home.
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// Defined by the sanitizer runtimes, absent otherwise.
extern "C" void __asan_init() __attribute__ ((weak));
extern "C" void __tsan_init() __attribute__ ((weak));

namespace HostileCabinetFiles
{
    // What the file system holds under the name.
    enum class Kind { file, folder, nothing };

    struct Name
    {
        const char* what;
        juce::String path;
        Kind kind;
    };

    // A WAV header that promises `seconds` of 16-bit mono at 48000 Hz, and a sparse file that long.
    inline juce::File writeLongWav (const juce::File& file, double seconds)
    {
        const auto dataBytes = (juce::uint32) (seconds * 48000.0) * 2u;
        juce::MemoryOutputStream header;
        header.write ("RIFF", 4);
        header.writeInt ((int) (36 + dataBytes));
        header.write ("WAVEfmt ", 8);
        header.writeInt (16);
        header.writeShort (1);
        header.writeShort (1);
        header.writeInt (48000);
        header.writeInt (96000);
        header.writeShort (2);
        header.writeShort (16);
        header.write ("data", 4);
        header.writeInt ((int) dataBytes);

        file.replaceWithData (header.getData(), header.getDataSize());
        std::filesystem::resize_file (file.getFullPathName().toStdString(), 44 + (std::uintmax_t) dataBytes);
        return file;
    }

    // A short FLAC file named .wav: audio, but not WAV.
    inline juce::File writeFlacNamedWav (const juce::File& file)
    {
        juce::AudioBuffer<float> click (1, 4800);
        click.clear();
        click.setSample (0, 0, 0.5f);

        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), 48000.0, 1, 16, {}, 0));

        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (click, 0, click.getNumSamples());
        }

        return file;
    }

    // Every hostile name, made in `folder` (created). Paths are absolute.
    inline std::vector<Name> make (const juce::File& folder)
    {
        folder.createDirectory();

        const auto sparse = folder.getChildFile ("two-gigabytes.wav");
        sparse.deleteFile();
        sparse.create();
        std::filesystem::resize_file (sparse.getFullPathName().toStdString(), (std::uintmax_t) 2 << 30);

        const auto pipe = folder.getChildFile ("pipe.wav");
        pipe.deleteFile();
        ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600);

        const auto linkToPipe = folder.getChildFile ("link-to-pipe.wav");
        linkToPipe.deleteFile();
        ::symlink (pipe.getFullPathName().toRawUTF8(), linkToPipe.getFullPathName().toRawUTF8());

        const auto linkToZero = folder.getChildFile ("link-to-zero.wav");
        linkToZero.deleteFile();
        ::symlink ("/dev/zero", linkToZero.getFullPathName().toRawUTF8());

        const auto directory = folder.getChildFile ("folder.wav");
        directory.createDirectory();

        const auto longPath = folder.getFullPathName() + juce::String::repeatedString ("/a", 50 * 1024);

        return {
            { "a 2 GB sparse file", sparse.getFullPathName(), Kind::file },
            { "a named pipe", pipe.getFullPathName(), Kind::file },
            { "a link to a named pipe", linkToPipe.getFullPathName(), Kind::file },
            { "/dev/zero", "/dev/zero", Kind::file },
            { "a link to /dev/zero", linkToZero.getFullPathName(), Kind::file },
            { "a folder", directory.getFullPathName(), Kind::folder },
            { "a 600 s WAV", writeLongWav (folder.getChildFile ("ten-minutes.wav"), 600.0).getFullPathName(), Kind::file },
            { "a FLAC file named .wav", writeFlacNamedWav (folder.getChildFile ("flac.wav")).getFullPathName(), Kind::file },
            { "a 100 kB path", longPath + "/cab.wav", Kind::nothing },
        };
    }

    // How long the fastest of three calls takes, in milliseconds: a call that waits on a file
    // is slow every time, while a busy machine slows one now and then.
    template <typename Call>
    double millisecondsFor (Call&& call)
    {
        auto fastest = std::numeric_limits<double>::max();

        for (int i = 0; i < 3; ++i)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            call();
            fastest = std::min (fastest, juce::Time::getMillisecondCounterHiRes() - start);
        }

        return fastest;
    }

    // The bound every restore keeps, whatever the state names. A sanitizer build runs everything
    // many times slower; there the bound is ten times as long, still far below what waiting on
    // a pipe or reading a large file takes.
    inline bool isSanitizerBuild()
    {
        return &__asan_init != nullptr || &__tsan_init != nullptr;
    }

    inline const double restoreBoundMs = isSanitizerBuild() ? 500.0 : 50.0;
}
