// The partitioned convolution gives what juce::dsp::Convolution gives (mono, untrimmed,
// normalised) for every impulse response the edition ships, on the same response.
#include "dsp/PartitionedConvolution.h"

#include "EmbeddedResources.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <thread>

namespace
{
    // One embedded resource that reads as a valid response: its original file name for failure
    // messages, and the raw bytes and count given both to ImpulseResponseLoader::read and to
    // JUCE's loadImpulseResponse.
    struct Shipped
    {
        juce::String name;
        const char* data;
        int size;
    };

    // Walks every named embedded resource and keeps only those ImpulseResponseLoader::read
    // accepts, so other embedded files are skipped; only the pointer into the resource data is
    // kept.
    std::vector<Shipped> shippedResponses()
    {
        std::vector<Shipped> result;

        for (int i = 0; i < BinaryDataSizes::namedResourceListSize; ++i)
        {
            int size = 0;
            const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);

            if (ImpulseResponseLoader::read (data, (size_t) size, 0).isValid())
                result.push_back ({ BinaryData::originalFilenames[i], data, size });
        }

        return result;
    }

    // A plucked, decaying guitar-like note with some noise, two notes in a row.
    std::vector<float> guitarLike (int length, double rate)
    {
        std::vector<float> signal ((size_t) length);
        // The fixed seed makes the noise, and so the comparison, the same on every run.
        juce::Random random (3);

        for (int n = 0; n < length; ++n)
        {
            // The first half plays 110 Hz and the second 164.8 Hz; t restarts at 0 at the
            // midpoint, so each note decays from full level, and with length equal to rate each
            // note lasts half a second.
            const auto note = n < length / 2 ? 110.0 : 164.8;
            const auto t = (double) (n % (length / 2)) / rate;
            const auto phase = juce::MathConstants<double>::twoPi * note * t;
            const auto envelope = std::exp (-3.0 * t);
            signal[(size_t) n] = (float) (envelope * (0.6 * std::sin (phase) + 0.3 * std::sin (2.0 * phase + 0.4)
                                                      + 0.15 * std::sin (3.0 * phase) + 0.05 * std::sin (5.0 * phase))
                                          + 0.01 * (random.nextFloat() - 0.5f));
        }

        return signal;
    }

    // The reference may take up a loaded response only after some process calls, so silent blocks
    // are pushed until its reported length equals ours; 500 tries with 5 ms sleeps give up after
    // about 2.5 s plus processing time.
    bool waitForResponse (juce::dsp::Convolution& convolution, int blockSize, int expectedLength)
    {
        for (int i = 0; i < 500; ++i)
        {
            juce::AudioBuffer<float> buffer (1, blockSize);
            buffer.clear();
            juce::dsp::AudioBlock<float> block (buffer);
            convolution.process (juce::dsp::ProcessContextReplacing<float> (block));

            if (convolution.getCurrentIRSize() == expectedLength)
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        return false;
    }

    struct Setup
    {
        double rate;
        int block;
    };

    class MatchesJuce : public ::testing::TestWithParam<Setup> {};
}

TEST_P (MatchesJuce, OnEveryShippedResponseWithin90Decibels)
{
    const auto [rate, block] = GetParam();
    const auto responses = shippedResponses();
    ASSERT_GE (responses.size(), 10u) << "the edition's cabinets, amp and tone-band responses";

    // One second of input, since the length equals the sample rate.
    const auto input = guitarLike ((int) rate, rate);

    for (const auto& shipped : responses)
    {
        const auto read = ImpulseResponseLoader::read (shipped.data, (size_t) shipped.size, 0);
        PartitionedConvolution convolution;
        ASSERT_TRUE (convolution.setImpulseResponse (read));
        convolution.prepare (rate, block);

        // At 48000 Hz JUCE reads, resamples and normalises the file itself, as ours does there. At
        // other rates ours resamples band-limited: JUCE gets our response at the processing rate.
        juce::dsp::Convolution reference;
        reference.prepare ({ rate, (juce::uint32) block, 1 });

        if (rate == ImpulseResponseLoader::referenceRate)
            reference.loadImpulseResponse (shipped.data, (size_t) shipped.size, juce::dsp::Convolution::Stereo::no,
                                           juce::dsp::Convolution::Trim::no, 0, juce::dsp::Convolution::Normalise::yes);
        else
            reference.loadImpulseResponse (ImpulseResponseLoader::prepareForRate (read, rate), rate,
                                           juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                           juce::dsp::Convolution::Normalise::no);

        // Equal lengths show the reference now runs this response and not the one before; both are
        // then reset so the silent priming blocks leave no state behind.
        ASSERT_TRUE (waitForResponse (reference, block, convolution.getResponseLength())) << shipped.name;
        reference.reset();
        convolution.reset();

        // theirs starts as a copy of the input because the reference processes in place.
        std::vector<float> ours (input.size()), theirs (input);

        // Both run on the same blocks; the last one is shorter when the length is not a multiple
        // of block, e.g. 44100 samples in blocks of 32 leave a final block of 4.
        for (size_t start = 0; start < input.size(); start += (size_t) block)
        {
            const auto count = std::min ((size_t) block, input.size() - start);
            convolution.process (input.data() + start, ours.data() + start, (int) count);

            float* channel = theirs.data() + start;
            juce::dsp::AudioBlock<float> piece (&channel, 1, count);
            reference.process (juce::dsp::ProcessContextReplacing<float> (piece));
        }

        auto errorEnergy = 0.0, energy = 0.0;

        for (size_t n = 0; n < input.size(); ++n)
        {
            energy += (double) theirs[n] * theirs[n];
            errorEnergy += ((double) ours[n] - theirs[n]) * ((double) ours[n] - theirs[n]);
        }

        ASSERT_GT (energy, 0.0) << shipped.name;
        // The error energy relative to the reference's energy in decibels; the 1e-30 keeps log10
        // finite when the outputs match exactly, and -90 dB means the error power is below a
        // billionth of the signal power.
        EXPECT_LT (10.0 * std::log10 (errorEnergy / energy + 1.0e-30), -90.0) << shipped.name << " at " << rate;
    }
}

// 48000 takes the path where JUCE loads the file itself; 44100 and 96000 take the path where it
// gets our response resampled to the processing rate, each with a different block size.
INSTANTIATE_TEST_SUITE_P (Rates, MatchesJuce, ::testing::Values (Setup { 48000.0, 256 }, Setup { 44100.0, 32 },
                                                                 Setup { 96000.0, 512 }));
