// The partitioned convolution takes new responses, cross-fades, resets and runs blocks of every
// size on the audio thread without allocating, freeing or sharing a lock.
#include "AudioThreadWatch.h"
#include "dsp/PartitionedConvolution.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // Fixed seed, so responses are reproducible: noise under an envelope of exp(-5 i / length),
    // which ends near 0.0067.
    ImpulseResponseLoader::Response makeResponse (int length, double rate, unsigned seed)
    {
        ImpulseResponseLoader::Response response;
        response.samples.setSize (1, length);
        juce::Random random ((juce::int64) seed);

        for (int i = 0; i < length; ++i)
            response.samples.setSample (0, i, (random.nextFloat() - 0.5f) * std::exp (-5.0f * (float) i / (float) length));

        response.sampleRate = rate;
        return response;
    }
}

TEST (ConvolutionRealtime, HandOverResetAndOddBlocksNeitherAllocateNorLock)
{
    constexpr double rate = 48000.0;
    constexpr int preparedBlock = 128;

    PartitionedConvolution convolution;
    // The response's 96 kHz rate differs from the 48 kHz preparation, and it is set before
    // prepare.
    convolution.setImpulseResponse (makeResponse (24000, 96000.0, 1));
    convolution.prepare (rate, preparedBlock);

    std::atomic<bool> running { true };
    std::atomic<int> blocksDone { 0 };

    std::thread audio ([&]
    {
        // Sized for the largest block in the list, 3 × 128 = 384 samples.
        std::vector<float> buffer (3 * preparedBlock, 0.0f);
        // The sizes include 0, 1 and odd sizes, and one three times the prepared block.
        const int sizes[] { preparedBlock, 1, 77, 3 * preparedBlock, 0, 128, 31 };
        // Declared after the buffer so it is destroyed first, and the vector's free at the end of
        // the thread is not counted as the audio thread's.
        AudioThreadWatch::ScopedAudioThread mark;
        auto phase = 0.0f;

        for (int i = 0; running.load(); ++i)
        {
            const auto count = sizes[i % 7];

            for (int n = 0; n < count; ++n)
            {
                buffer[(size_t) n] = 0.3f * std::sin (phase);
                phase = std::fmod (phase + 0.05f, juce::MathConstants<float>::twoPi);
            }

            // In place: the same pointer serves as input and output.
            convolution.process (buffer.data(), buffer.data(), count);

            // Every 50th block resets from the audio thread itself.
            if (i % 50 == 49)
                convolution.reset();

            ++blocksDone;
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    // 100 ms of blocks run before measuring starts.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    AudioThreadWatch::startMeasuring();

    // New responses faster than the cross-fade takes them, of other rates and lengths.
    for (int step = 0; step < 60; ++step)
    {
        // Lengths run from 500 to 500 + 97 × 59 = 6223 samples; rates alternate between 48 kHz and
        // 192 kHz.
        convolution.loadImpulseResponse (makeResponse (500 + 97 * step, step % 2 == 0 ? 48000.0 : 192000.0, (unsigned) step));

        // On steps 3, 10, 17 and so on, a reset is requested from this thread.
        if (step % 7 == 3)
            convolution.requestReset();

        // Every third step waits 80 ms, the rest 5 ms.
        std::this_thread::sleep_for (std::chrono::milliseconds (step % 3 == 0 ? 80 : 5));
    }

    // Measuring stops before the thread ends, so the thread's own teardown is not counted.
    AudioThreadWatch::stopMeasuring();
    running = false;
    audio.join();

    AudioThreadWatch::expectRealtimeSafe (blocksDone.load());
}

TEST (ConvolutionRealtime, MovingToTheLayoutOfShorterBlocksNeitherAllocatesNorLocks)
{
    // Announced 4096, sent 32 and then 4096 again: each move runs two layouts for a while.
    constexpr double rate = 48000.0;
    PartitionedConvolution convolution;
    convolution.setImpulseResponse (makeResponse (24000, rate, 2));
    convolution.prepare (rate, 4096);

    std::vector<float> buffer (4096, 0.0f);
    auto phase = 0.0f;
    int blocks = 0;
    // At 48 kHz, 96000 samples is two seconds: 3000 blocks of 32, or 24 of 4096 (23 × 4096 = 94208
    // falls short), 3024 blocks in all.
    const auto play = [&] (int block, int samples)
    {
        for (int done = 0; done < samples; done += block, ++blocks)
        {
            for (int n = 0; n < block; ++n)
            {
                buffer[(size_t) n] = 0.3f * std::sin (phase);
                phase = std::fmod (phase + 0.05f, juce::MathConstants<float>::twoPi);
            }

            convolution.process (buffer.data(), buffer.data(), block);
        }
    };

    // The whole test runs on this one thread, which stays marked to the end.
    AudioThreadWatch::ScopedAudioThread mark;
    AudioThreadWatch::startMeasuring();
    play (32, 96000);
    AudioThreadWatch::stopMeasuring();
    // Read while measuring is off.
    const auto small = convolution.getRunningLayout().head;
    AudioThreadWatch::startMeasuring();
    // The reset falls inside the measured span.
    convolution.reset();
    play (4096, 96000);
    AudioThreadWatch::stopMeasuring();

    // After each run, the running layout must be the one choosePartitions picks for that block
    // size and the 24000-sample response.
    EXPECT_EQ (small, PartitionedConvolution::choosePartitions (32, 24000).head);
    EXPECT_EQ (convolution.getRunningLayout().head, PartitionedConvolution::choosePartitions (4096, 24000).head);
    AudioThreadWatch::expectRealtimeSafe (blocks);
}
