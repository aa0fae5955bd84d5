/*
 * Makes the test signals, runs the render tool as a child process on temporary WAV files, and
 * measures renders against what it writes. expectRendersAsTheToolDoes and expectSilentFor200Ms
 * build the shared assertions from the signal makers, renderWithTool, peak, firstSampleAbove and
 * largestDifferenceDecibels. No helper keeps state between calls. renderWithTool reports a failure
 * as an empty buffer plus the error string, which its caller prints when the length assertion
 * fails.
 */
#include "OfflineRenderCheck.h"

#include "TestSignals.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace OfflineRenderCheck
{
    juce::AudioBuffer<float> guitar (double rate, double seconds)
    {
        const auto all = TestSignals::humbuckerDi (rate);
        // The length is capped at the DI's own, so asking for more seconds than it holds gives the
        // whole DI, with no padding.
        juce::AudioBuffer<float> part (1, juce::jmin (all.getNumSamples(), (int) (rate * seconds)));
        part.copyFrom (0, 0, all, 0, 0, part.getNumSamples());
        return part;
    }

    juce::AudioBuffer<float> sine (double rate, double seconds, double hz, float amplitude)
    {
        juce::AudioBuffer<float> signal (1, (int) (rate * seconds));

        for (int i = 0; i < signal.getNumSamples(); ++i)
            signal.setSample (0, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));

        return signal;
    }

    juce::AudioBuffer<float> afterSilence (const juce::AudioBuffer<float>& signal, int silentSamples)
    {
        juce::AudioBuffer<float> padded (1, silentSamples + signal.getNumSamples());
        padded.clear();
        padded.copyFrom (0, silentSamples, signal, 0, 0, signal.getNumSamples());
        return padded;
    }

    juce::AudioBuffer<float> renderWithTool (const juce::String& tool, const juce::AudioBuffer<float>& signal,
                                             double rate, const juce::StringArray& arguments, juce::String& error)
    {
        // Both temporary files are deleted when these go out of scope, which is after the output
        // has been read into the returned buffer.
        const juce::TemporaryFile in (".wav"), out (".wav");

        {
            // The writer lives only in this inner scope, so it is destroyed, and the input file
            // finished and closed, before the tool is started.
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (in.getFile().createOutputStream().release(), rate, 1, 32, {}, 0));

            if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()))
            {
                error = "cannot write the input";
                return {};
            }
        }

        juce::StringArray command { tool, "--in", in.getFile().getFullPathName(), "--out", out.getFile().getFullPathName() };
        command.addArray (arguments);

        juce::ChildProcess process;

        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            error = "cannot start " + tool;
            return {};
        }

        // This returns once the tool closes its output streams. The collected stdout and stderr
        // text becomes part of the error when the tool fails.
        const auto output = process.readAllProcessOutput();

        // A tool still running after 120 s counts as a failure, just as a nonzero exit code does.
        if (! process.waitForProcessToFinish (120000) || process.getExitCode() != 0)
        {
            error = "the render tool failed: " + output;
            return {};
        }

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out.getFile()));

        if (reader == nullptr)
        {
            error = "the render tool wrote no readable file";
            return {};
        }

        // The buffer takes the file's own channel count and length, so the caller's length check
        // is what catches a short or long render.
        juce::AudioBuffer<float> rendered ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&rendered, 0, rendered.getNumSamples(), 0, true, true);
        return rendered;
    }

    double largestDifferenceDecibels (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        const auto channels = juce::jmin (2, a.getNumChannels(), b.getNumChannels());
        const auto length = juce::jmin (a.getNumSamples(), b.getNumSamples());
        auto largest = 0.0f;

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));

        // Identical buffers give -400 rather than the log of zero; a largest difference of 0.5
        // gives about -6.02 dB.
        return largest > 0.0f ? 20.0 * std::log10 ((double) largest) : -400.0;
    }

    int firstSampleAbove (const juce::AudioBuffer<float>& buffer, int from, float threshold)
    {
        // The scan moves sample by sample across all channels, so it returns the earliest index in
        // any channel; a negative `from` starts at 0.
        for (int i = juce::jmax (0, from); i < buffer.getNumSamples(); ++i)
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                if (std::abs (buffer.getSample (c, i)) > threshold)
                    return i;

        return -1;
    }

    float peak (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
    {
        auto largest = 0.0f;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            largest = juce::jmax (largest, buffer.getMagnitude (c, start, numSamples));

        return largest;
    }

    void expectRendersAsTheToolDoes (const juce::String& tool, double rate, const Render& render)
    {
        const auto signal = guitar (rate, 3.0);
        // This is 10 ms of samples, 480 at 48000 Hz.
        const auto firstMs = (int) (rate * 0.01);
        juce::String error;
        const auto reference = renderWithTool (tool, signal, rate, {}, error);
        ASSERT_EQ (reference.getNumSamples(), signal.getNumSamples()) << error;
        ASSERT_GT (peak (reference, 0, firstMs), 0.01f) << "the guitar sounds in the first 10 ms";

        for (const auto nonRealtime : { false, true })
        {
            SCOPED_TRACE (speedName (nonRealtime));
            const auto out = render (signal, nonRealtime);
            ASSERT_EQ (out.getNumSamples(), signal.getNumSamples());
            // Within those 10 ms the render must reach at least half the tool's peak, so a start
            // that is muted or ramped up fails.
            EXPECT_GT (peak (out, 0, firstMs), 0.5f * peak (reference, 0, firstMs));
            EXPECT_LT (largestDifferenceDecibels (out, reference), -90.0);
        }
    }

    void expectSilentFor200Ms (const juce::AudioBuffer<float>& out, int changeAt, double rate)
    {
        // At 48000 Hz this gives end = changeAt + 9600. The first sound must fall after end and no
        // later than end + 48, and the 4800 samples from end + 480 must peak above 0.01.
        const auto end = changeAt + (int) std::lround (rate * 0.2);
        const auto firstSound = firstSampleAbove (out, 0, 1.0e-7f);
        EXPECT_GT (firstSound, end);
        EXPECT_LE (firstSound, end + (int) (rate * 0.001));
        EXPECT_GT (peak (out, end + (int) (rate * 0.01), (int) (rate * 0.1)), 0.01f);
    }

    const char* speedName (bool nonRealtime)
    {
        return nonRealtime ? "non-realtime" : "realtime";
    }
}
