/*
 * Drives the render tool built at TORVO_RENDER_TOOL as a child process and checks the audio files
 * and messages it produces. runTool starts the tool with the given arguments, gathers stdout and
 * stderr into one string and waits up to a minute for its exit code. writeSine and writeWav build
 * the 24-bit WAV inputs. Each test writes its input into the fixture's temporary inFile before
 * calling runTool, and the tool renders into outFile. The tests cover an end-to-end render,
 * rejected arguments, the choice of edition, byte-identical repeat renders and renders with the
 * cabinet switched out.
 */
#include "TestSignals.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    // Result of one tool run. exitCode stays -1 when the process cannot be started, so checks for
    // exit code 0 or 2 fail instead of passing.
    struct Run
    {
        int exitCode = -1;
        juce::String output;
    };

    // The tool path comes first, followed by the arguments in their given order. The output is
    // read before the wait, so the returned text holds everything the tool printed to either
    // stream.
    Run runTool (const juce::StringArray& arguments)
    {
        juce::StringArray command { TORVO_RENDER_TOOL };
        command.addArray (arguments);

        juce::ChildProcess process;
        Run run;
        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;

        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        run.exitCode = (int) process.getExitCode();
        return run;
    }

    // Any existing file is deleted first because a JUCE file output stream appends to an existing
    // file. The writer takes ownership of the released stream and flushes and closes the file when
    // it is destroyed at return. The file has the buffer's channel count and 24 bits per sample.
    juce::File writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
    {
        juce::WavAudioFormat wav;
        file.deleteFile();
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.release(), rate, (unsigned) buffer.getNumChannels(), 24, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    // Writes a 220 Hz sine at amplitude 0.25 into every channel. At 48 kHz one period is about 218
    // samples (48000 / 220).
    juce::File writeSine (const juce::File& file, double rate, int channels, int length)
    {
        juce::AudioBuffer<float> buffer (channels, length);
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, 0.25f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / (float) rate));

        return writeWav (file, buffer, rate);
    }

    // Each test gets fresh .wav paths, and TemporaryFile deletes them when the fixture is
    // destroyed.
    class RenderToolTest : public ::testing::Test
    {
    protected:
        juce::TemporaryFile inFile { ".wav" }, outFile { ".wav" };
    };
}

TEST_F (RenderToolTest, RendersAWavFileEndToEnd)
{
    // 24077 samples with 128-sample blocks is 188 full blocks (24064 samples) plus 13 left over,
    // so the tool must handle a final partial block.
    const auto length = 48000 / 2 + 77; // not a whole number of blocks
    writeSine (inFile.getFile(), 48000.0, 1, length);

    // The length check below expects the 0.4 s preroll to add no samples to the output file.
    const auto run = runTool ({ "--in", inFile.getFile().getFullPathName(), "--out", outFile.getFile().getFullPathName(),
                                "--block", "128", "--set", "drive=0.7", "--set", "fx=1", "--preroll", "0.4" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (outFile.getFile()));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    // A mono input must come out as stereo, with the input's rate, the writer's 24 bits and the
    // input's length.
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->lengthInSamples, length);

    juce::AudioBuffer<float> rendered (2, length);
    reader->read (&rendered, 0, length, 0, true, true);
    // An RMS floor of 1e-4 only shows that the render is not silent.
    EXPECT_GT (rendered.getRMSLevel (0, 0, length), 1.0e-4f);

    // Samples are checked every 97 frames: for a mono source the two output channels must be
    // exactly equal.
    for (int i = 0; i < length; i += 97)
        ASSERT_EQ (rendered.getSample (0, i), rendered.getSample (1, i)) << i;
}

TEST_F (RenderToolTest, RefusesBadInputWithAClearMessage)
{
    // The input is valid, so each case after the first two fails because of its arguments alone.
    writeSine (inFile.getFile(), 44100.0, 2, 1000);
    const auto in = inFile.getFile().getFullPathName();
    const auto out = outFile.getFile().getFullPathName();

    juce::TemporaryFile notAudio (".wav");
    notAudio.getFile().replaceWithText ("this is not audio");

    struct Case { juce::StringArray args; const char* message; };
    // Each case pairs arguments with a fragment the merged output must contain. Any non-zero exit
    // code is accepted.
    const Case cases[] = {
        { { "--in", "/nonexistent/in.wav", "--out", out }, "input file not found" },
        { { "--in", notAudio.getFile().getFullPathName(), "--out", out }, "not a readable audio file" },
        { { "--in", in, "--out", out, "--set", "nosuch=0.5" }, "unknown parameter: nosuch" },
        { { "--in", in, "--out", out, "--set", "drive=1.5" }, "value out of range for drive" },
        { { "--in", in, "--out", out, "--set", "drive" }, "--set takes id=value" },
        { { "--in", in, "--out", out, "--block", "0" }, "block size" },
        { { "--in", in, "--out", out, "--amp", "99" }, "amp 99 does not exist" },
        { { "--in", in }, "both --in and --out are needed" },
        { { "--in", in, "--out", out, "--bogus", "1" }, "unknown argument: --bogus" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = runTool (c.args);
        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
    }
}

// The tool is built once per edition; "--edition" picks the build, whose processor prints its banner.
TEST_F (RenderToolTest, EditionChoiceRunsThatEditionsBuild)
{
    writeSine (inFile.getFile(), 48000.0, 1, 4800);
    const juce::StringArray files { "--in", inFile.getFile().getFullPathName(), "--out", outFile.getFile().getFullPathName() };

    struct Case
    {
        juce::StringArray choice;
        bool firstEdition;
    };

    // The cases are no choice, the first edition named explicitly, and the second edition.
    // firstEdition is true for the first two, so leaving out --edition must run the first
    // edition's build.
    for (const auto& c : { Case { {}, true }, Case { { "--edition", "vintorq" }, true }, Case { { "--edition", "kelpin" }, false } })
    {
        SCOPED_TRACE (c.choice.joinIntoString (" ").toStdString());
        auto arguments = c.choice;
        arguments.addArray (files);
        const auto run = runTool (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // Both builds print the same version, so only the banner text below tells them apart.
        EXPECT_TRUE (run.output.contains ("1.0.2")) << run.output;
        EXPECT_EQ (run.output.contains ("Torvo - Vintor Q: 1.0.2"), c.firstEdition) << run.output;
        EXPECT_TRUE (outFile.getFile().existsAsFile());
    }

    // A path-like name, a missing value and an empty value must each end with exit code 2 and a
    // message mentioning the edition. Here the choice comes after the file arguments, so it is
    // accepted in either position.
    for (const auto& bad : { juce::StringArray { "--edition", "vintorq/../x" }, juce::StringArray { "--edition" },
                             juce::StringArray { "--edition", "" } })
    {
        auto arguments = files;
        arguments.addArray (bad);
        const auto run = runTool (arguments);
        EXPECT_EQ (run.exitCode, 2) << run.output;
        EXPECT_TRUE (run.output.contains ("edition")) << run.output;
    }
}

TEST_F (RenderToolTest, TwoRendersOfOneInputAreIdentical)
{
    // Six seconds of a hot guitar DI: chords, chugs and single notes through the "Lead" presets of
    // both editions, whose cabinet and tone-band responses load in the background.
    const auto di = TestSignals::humbuckerDi (48000.0);
    juce::AudioBuffer<float> part (1, 6 * 48000);
    // Copies samples 144000 to 431999 of the test signal, starting three seconds in. The signal
    // must therefore be at least nine seconds long.
    part.copyFrom (0, 0, di, 0, 3 * 48000, part.getNumSamples());
    writeWav (inFile.getFile(), part, 48000.0);

    struct Case
    {
        const char* edition;
        const char* amp;
    };

    // Two amp models of each edition are rendered with preset 2, and each combination is rendered
    // twice into separate files.
    for (const auto& c : { Case { "vintorq", "0" }, Case { "vintorq", "3" }, Case { "kelpin", "0" }, Case { "kelpin", "3" } })
    {
        SCOPED_TRACE (juce::String (c.edition) + " amp " + c.amp);
        juce::TemporaryFile second (".wav");
        juce::MemoryBlock renders[2];
        const juce::File outputs[] = { outFile.getFile(), second.getFile() };

        for (int i = 0; i < 2; ++i)
        {
            const auto run = runTool ({ "--edition", c.edition, "--in", inFile.getFile().getFullPathName(),
                                        "--out", outputs[i].getFullPathName(), "--amp", c.amp, "--preset", "2",
                                        "--preroll", "0.1" });
            ASSERT_EQ (run.exitCode, 0) << run.output;
            ASSERT_TRUE (outputs[i].loadFileAsData (renders[i]));
        }

        // Stereo 24-bit data takes 6 bytes a frame, so only a file with a header and all 288000
        // frames exceeds 1728000 bytes.
        EXPECT_GT (renders[0].getSize(), (size_t) part.getNumSamples() * 6);
        // Whole files are compared, headers included, so the render must not depend on how far the
        // background loading had got.
        EXPECT_TRUE (renders[0] == renders[1]) << "the two renders differ";
    }
}

// A cabinet switched out of the path has nothing to settle: the render goes ahead with every
// position of the second edition's cabinet switch.
TEST_F (RenderToolTest, RendersWithTheCabinetOutOfThePath)
{
    writeSine (inFile.getFile(), 48000.0, 1, 4800);
    const juce::StringArray files { "--in", inFile.getFile().getFullPathName(), "--out", outFile.getFile().getFullPathName() };

    // Positions 0 to 2 cover every value the cabinet switch takes. Each must render with exit code
    // 0 and print nothing about settling.
    for (const auto* position : { "0", "1", "2" })
    {
        SCOPED_TRACE (position);
        auto arguments = juce::StringArray { "--edition", "kelpin", "--set", juce::String ("cabSim_type=") + position };
        arguments.addArray (files);
        const auto run = runTool (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_FALSE (run.output.contains ("settle")) << run.output;
    }
}
