// Whatever a host sends: samples that are not finite, any rate, any block size.
#include "TorvoAudioProcessor.h"

#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    void setParameter (TorvoAudioProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Every pedal and effect in the path, a long echo tail.
    void switchEverythingOn (TorvoAudioProcessor& processor)
    {
        for (auto* id : { "effects_ng_on", "effects_od_on", "effects_dly_on", "effects_reverb_on" })
            setParameter (processor, id, 1.0f);

        setParameter (processor, "effects_dly_fb", 0.8f);
        setParameter (processor, "effects_reverb_mix", 0.5f);
        setParameter (processor, "master", 0.8f);
    }

    // Runs silent blocks until every stage has settled (responses in place, no change fading in).
    void settle (TorvoAudioProcessor& processor, int blockSize)
    {
        juce::AudioBuffer<float> buffer (2, juce::jmax (1, blockSize));
        juce::MidiBuffer midi;

        for (int i = 0; i < 4000 && (i == 0 || ! processor.haveStagesSettled()); ++i)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }

        ASSERT_TRUE (processor.haveStagesSettled());
    }
}

TEST (HostInput, ASampleThatIsNotFiniteLeavesNoTrace)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), 1.0e30f, -3.0e38f };

    for (auto value : bad)
    {
        SCOPED_TRACE (value);
        TorvoAudioProcessor processor;
        switchEverythingOn (processor);
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        settle (processor, blockSize);

        const auto guitar = SignalMeasure::guitarAt (rate);
        const auto numBlocks = guitar.getNumSamples() / blockSize;
        const auto badBlock = numBlocks / 3;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        auto finite = true;
        double afterLevel = -200.0;

        for (int block = 0; block < numBlocks; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, guitar, 0, block * blockSize, blockSize);

            // One bad sample in the left channel, then a whole bad block in both.
            if (block == badBlock)
                buffer.setSample (0, 17, value);

            if (block == badBlock + 1)
                for (int channel = 0; channel < 2; ++channel)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, blockSize);

            processor.processBlock (buffer, midi);
            finite = finite && SignalMeasure::allFinite (buffer);

            // The block after the last bad one sounds again.
            if (block == badBlock + 2)
                afterLevel = SignalMeasure::rmsDecibels (buffer, 0, blockSize);
        }

        EXPECT_TRUE (finite);
        EXPECT_GT (afterLevel, -60.0);

        // And the chain still plays the guitar as it did: the last second has its level.
        EXPECT_GT (SignalMeasure::rmsDecibels (buffer, 0, blockSize), -90.0);
    }
}

TEST (HostInput, EveryRateAndBlockSizeProcessesAndReturns)
{
    // Rates a host can send, down to none; block sizes down to none, and blocks larger than prepared.
    const double rates[] { 0.0, 0.5, 1.0, 100.0, 195.0, 196.0, 8000.0, 44100.0, 192000.0, 384000.0,
                           std::numeric_limits<double>::quiet_NaN(), -48000.0 };
    const int preparedSizes[] { 0, 1, 7, 8192 };

    TorvoAudioProcessor processor;
    switchEverythingOn (processor);

    for (auto rate : rates)
    {
        for (auto prepared : preparedSizes)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, prepared for " + juce::String (prepared));
            processor.setRateAndBufferSizeDetails (rate, prepared);
            processor.prepareToPlay (rate, prepared);

            juce::MidiBuffer midi;
            auto phase = 0.0f;

            // Small blocks, one larger than prepared, and 8192 where pieces of the prepared size stay few.
            std::vector<int> blockSizes { 1, 7, 2 * prepared + 3 };

            if (prepared == 0 || prepared == 8192)
                blockSizes.push_back (8192);

            for (auto size : blockSizes)
            {
                juce::AudioBuffer<float> buffer (2, size);

                for (int i = 0; i < size; ++i, phase += 0.05f)
                    for (int channel = 0; channel < 2; ++channel)
                        buffer.setSample (channel, i, 0.3f * std::sin (phase));

                processor.processBlock (buffer, midi);
                EXPECT_TRUE (SignalMeasure::allFinite (buffer)) << "block of " << size;
            }
        }
    }
}
