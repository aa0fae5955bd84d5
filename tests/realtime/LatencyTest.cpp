// The processor reports no latency, and the cabinet prepared for small blocks (short partitions)
// keeps the response where the cabinet prepared for large blocks (long partitions) has it.
#include "TorvoAudioProcessor.h"
#include "stages/CabSimIr.h"

#include <gtest/gtest.h>

#include <thread>

TEST (Latency, IsZeroAfterPreparation)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto block : { 32, 64, 256, 1024 })
        {
            TorvoAudioProcessor processor;
            processor.setRateAndBufferSizeDetails (rate, block);
            processor.prepareToPlay (rate, block);
            EXPECT_EQ (processor.getLatencySamples(), 0) << rate << " Hz, block " << block;
        }
}

TEST (Latency, CabinetForSmallBlocksMatchesCabinetForLargeBlocks)
{
    constexpr double rate = 48000.0;
    constexpr int block = 32;
    constexpr int largeBlock = 1024;

    TorvoAudioProcessor processor;
    const auto settings = processor.getCurrentSoundSettings();
    ASSERT_NE (settings, nullptr);
    ASSERT_FALSE (processor.getAmpCollection().factoryIrs.empty());

    CabSimIr uniform (settings, settings->cabIr.gain, processor.getAmpCollection().chooseCabinet (settings.get()));
    CabSimIr split (settings, settings->cabIr.gain, processor.getAmpCollection().chooseCabinet (settings.get()));
    juce::MidiBuffer midi;

    // Both run blocks of 32 samples below.
    for (auto [stage, prepared] : { std::pair { &uniform, largeBlock }, std::pair { &split, block } })
    {
        stage->setPlayConfigDetails (1, 1, rate, prepared);
        stage->enableAllBuses();
        stage->prepareToPlay (rate, prepared);
    }

    // Runs silence until the stage's loader thread has handed the response over and its
    // cross-fade is over, then clears the state.
    const auto settle = [&] (CabSimIr& stage)
    {
        juce::AudioBuffer<float> buffer (1, block);

        for (int attempt = 0; attempt < 100; ++attempt)
        {
            for (int i = 0; i < 200; ++i)
            {
                buffer.clear();
                stage.processBlock (buffer, midi);
                if (i % 20 == 0)
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }

            stage.reset();
            buffer.clear();
            buffer.setSample (0, 0, 1.0f);
            stage.processBlock (buffer, midi);

            // A loaded cabinet spreads the impulse over the block.
            if (buffer.getMagnitude (0, 1, block - 1) > 0.0f)
                break;
        }

        for (int i = 0; i < 200; ++i)
        {
            buffer.clear();
            stage.processBlock (buffer, midi);
        }

        stage.reset();
    };

    settle (uniform);
    settle (split);

    // An impulse, then a second of silence, in blocks.
    const auto render = [&] (CabSimIr& stage)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (1, block);

        for (int b = 0; b < (int) rate / block; ++b)
        {
            buffer.clear();
            if (b == 0)
                buffer.setSample (0, 0, 1.0f);
            stage.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }

        return out;
    };

    const auto expected = render (uniform);
    const auto actual = render (split);

    auto peak = 0.0f;
    for (auto v : expected)
        peak = std::max (peak, std::abs (v));
    ASSERT_GT (peak, 0.0f);
    ASSERT_GT (std::abs (expected[0]) + std::abs (expected[1]), 0.0f) << "the response starts at once";
    ASSERT_GT (std::abs (expected[(size_t) rate / 100]), 0.0f) << "the cabinet response was loaded";

    auto worst = 0.0f;
    size_t worstAt = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        if (const auto d = std::abs (expected[i] - actual[i]); d > worst)
        {
            worst = d;
            worstAt = i;
        }

    EXPECT_LT (worst, 1.0e-4f * peak) << "largest difference at sample " << worstAt;
}
