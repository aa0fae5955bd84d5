#include "LofiDelay.h"
#include "ImpulseResponseLoader.h"
#include "IrRateCorrection.h"
#include "SignalMeasure.h"
#include "TestParameters.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

#include <juce_dsp/juce_dsp.h>

namespace
{
    constexpr double rate = 1000.0;
    constexpr int blockSize = 64;             // the line is 1064 samples: blocks do not divide it
    constexpr int lineLength = 1064;

    juce::MemoryBlock oneTapResponse()
    {
        juce::MemoryBlock data;
        {
            auto* stream = new juce::MemoryOutputStream (data, false);
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream, rate, 1, 24, {}, 0));
            juce::AudioBuffer<float> response (1, 1);
            response.setSample (0, 0, 0.5f);
            writer->writeFromAudioSampleBuffer (response, 0, 1);
        }
        return data;
    }

    // A one-tap response: normalised to 0.125, given its level at 48000 Hz, then +4 dB on every write.
    float correctionAt (double sampleRate)
    {
        const auto data = oneTapResponse();
        const auto response = ImpulseResponseLoader::read (data.getData(), data.getSize(), 0);
        return IrRateCorrection::factorFor (response.samples, response.sampleRate, sampleRate);
    }

    const float tap = 0.125f * std::pow (10.0f, 0.2f) * correctionAt (rate);

    struct Rig
    {
        Rig()
        {
            const auto response = oneTapResponse();
            delay.setImpulseResponse (response.getData(), response.getSize());
            delay.timeValue = TestParameters::knob (time);
            delay.feedbackValue = TestParameters::knob (feedback);
            delay.mixValue = TestParameters::knob (mix);
            delay.prepare (rate, blockSize);
        }

        // Runs the signal in blocks; `beforeBlock (index)` may turn knobs between blocks.
        template <typename BeforeBlock>
        std::vector<float> run (std::vector<float> samples, BeforeBlock&& beforeBlock, int size = blockSize)
        {
            int index = 0;
            for (size_t start = 0; start < samples.size(); start += (size_t) size, ++index)
            {
                beforeBlock (index);
                float* data = samples.data() + start;
                juce::AudioBuffer<float> block (&data, 1, (int) std::min ((size_t) size, samples.size() - start));
                delay.process (block);
            }
            return samples;
        }

        std::vector<float> run (std::vector<float> samples) { return run (std::move (samples), [] (int) {}); }

        std::atomic<float> time { 0.0f }, feedback { 0.0f }, mix { 1.0f };
        LofiDelay delay;
    };

    std::vector<float> impulses (size_t length, std::initializer_list<size_t> positions)
    {
        std::vector<float> signal (length, 0.0f);
        for (auto p : positions)
            signal[p] = 1.0f;
        return signal;
    }

    // Every sample but the listed ones must be silent.
    void expectOnly (const std::vector<float>& output, std::initializer_list<std::pair<size_t, float>> expected)
    {
        std::vector<float> reference (output.size(), 0.0f);
        for (auto [position, value] : expected)
            reference[position] = value;

        for (size_t i = 0; i < output.size(); ++i)
            ASSERT_NEAR (output[i], reference[i], 1.0e-5f) << "sample " << i;
    }
}

TEST (LofiDelay, TimeZeroGivesTheColouredInputAtOnceAndFeedbackIsInaudible)
{
    Rig rig;
    rig.time = 0.0f;
    rig.feedback = 1.0f;

    const auto output = rig.run (std::vector<float> (50 * blockSize, 1.0f));

    // The first block after prepare fades the delayed signal in; later blocks hold dry + coloured input.
    for (int i = 0; i < blockSize; ++i)
        ASSERT_NEAR (output[(size_t) i], 1.0f + tap * (float) i / blockSize, 1.0e-5f) << i;

    for (size_t i = blockSize; i < output.size(); ++i)
        ASSERT_NEAR (output[i], 1.0f + tap, 1.0e-5f) << i;
}

TEST (LofiDelay, TimeOneEchoesOneSecondLater)
{
    Rig rig;
    rig.time = 1.0f;
    rig.feedback = 0.5f;

    const auto output = rig.run (impulses (3200, { 5 }));
    expectOnly (output, { { 5, 1.0f }, { 1005, tap }, { 2005, tap * 0.5f * tap }, { 3005, tap * 0.25f * tap * tap } });
}

TEST (LofiDelay, MixZeroLeavesTheBlockButKeepsTheLineRunning)
{
    Rig rig;
    rig.time = 0.25f;
    const auto input = impulses (640, { 5, 70 });

    const auto output = rig.run (input, [&] (int block) { rig.mix = block < 4 ? 0.0f : 1.0f; });

    // Blocks 0 to 3 pass unchanged; the echoes written meanwhile arrive once the mix is up.
    expectOnly (output, { { 5, 1.0f }, { 70, 1.0f }, { 255, 0.0f }, { 320, tap } });
}

TEST (LofiDelay, ReadFadesInAfterPrepareAndCrossFadesAtANewTime)
{
    Rig rig;
    std::vector<float> input (20 * blockSize);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) (i % 97) / 97.0f;

    rig.time = 0.0f;
    auto output = rig.run (input, [&] (int block) { rig.time = block < 10 ? 0.0f : 0.25f; });

    const auto delayed = [&] (size_t i) { return output[i] - input[i]; };

    for (size_t i = 0; i < blockSize; ++i)
        ASSERT_NEAR (delayed (i), tap * input[i] * (float) i / blockSize, 1.0e-5f) << i;

    // Block 10 moves the read 250 samples back: the old read fades out while the new one fades in.
    for (size_t i = 10 * blockSize; i < 11 * blockSize; ++i)
    {
        const auto fade = (float) (i - 10 * blockSize) / blockSize;
        ASSERT_NEAR (delayed (i), tap * (input[i] * (1.0f - fade) + input[i - 250] * fade), 1.0e-5f) << i;
    }

    for (size_t i = 11 * blockSize; i < input.size(); ++i)
        ASSERT_NEAR (delayed (i), tap * input[i - 250], 1.0e-5f) << i;

    // Preparing again forgets the read position: the next block fades in from 0.
    rig.delay.prepare (rate, blockSize);
    rig.time = 0.0f;
    const auto again = rig.run (std::vector<float> (blockSize, 1.0f));
    for (int i = 0; i < blockSize; ++i)
        ASSERT_NEAR (again[(size_t) i], 1.0f + tap * (float) i / blockSize, 1.0e-5f) << i;
}

TEST (LofiDelay, FeedbackRampsAcrossTheBlockAndTheLineEnd)
{
    // The first echoes are read in `block` at two offsets; feedback turns from 0.2 to 0.6 there,
    // so the second echoes carry the ramp's gain at those offsets.
    struct Case { const char* name; int block; int first, second; };
    const Case cases[] = {
        { "inside the line", 10, 0, 40 },
        { "across its end", 16, 10, 50 },   // block 16 writes 1024..1063, then 0..23
    };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.time = 0.25f;
        const auto echoA = (size_t) (c.block * blockSize + c.first);
        const auto echoB = (size_t) (c.block * blockSize + c.second);
        const auto input = impulses (echoB + 300, { echoA - 250, echoB - 250 });

        const auto output = rig.run (input, [&] (int block) { rig.feedback = block < c.block ? 0.2f : 0.6f; });

        const auto gainAt = [] (int offset) { return 0.2f + 0.4f * (float) offset / blockSize; };
        SCOPED_TRACE (c.name);
        expectOnly (output, { { echoA - 250, 1.0f }, { echoB - 250, 1.0f }, { echoA, tap }, { echoB, tap },
                              { echoA + 250, tap * gainAt (c.first) * tap }, { echoB + 250, tap * gainAt (c.second) * tap } });
    }
}

TEST (LofiDelay, FeedbackOfTheFirstBlockRampsFromZero)
{
    Rig rig;
    rig.time = 0.04f;      // 40 samples: the first echo is read inside the first block
    rig.feedback = 1.0f;

    const auto output = rig.run (impulses (blockSize * 2, { 0 }));

    // First echo at 40 with the fade-in's gain; its feedback carried the ramp 0 -> 1 at 40 of 64.
    const auto ramp = 40.0f / blockSize;
    expectOnly (output, { { 0, 1.0f }, { 40, tap * ramp }, { 80, tap * ramp * ramp * tap } });
}

TEST (LofiDelay, StopClearsTheLineOnce)
{
    Rig rig;
    rig.time = 0.25f;
    rig.feedback = 0.5f;

    auto input = impulses (1200, { 5 });
    std::vector<float> output (input);
    bool running = true;

    for (size_t start = 0; start < output.size(); start += blockSize)
    {
        const auto block = (int) (start / blockSize);
        running = block < 2 || block >= 5;   // off for blocks 2 to 4

        float* data = output.data() + start;
        juce::AudioBuffer<float> view (&data, 1, (int) std::min ((size_t) blockSize, output.size() - start));

        if (running)
            rig.delay.process (view);
        else
            rig.delay.stop();
    }

    // The echo due at 255 was cleared while the delay was off; switched on again, it starts silent.
    EXPECT_EQ (output, input);
}

TEST (LofiDelay, UnpreparedShrunkAndOversizedBlocksStaySafe)
{
    // Before any prepare: the block passes and nothing moves.
    LofiDelay unprepared;
    std::atomic<float> half { 0.5f };
    unprepared.timeValue = unprepared.feedbackValue = TestParameters::knob (half);
    unprepared.mixValue = TestParameters::knob (half);
    std::vector<float> samples (300, 1.0f);
    float* data = samples.data();
    juce::AudioBuffer<float> block (&data, 1, 300);
    unprepared.process (block);
    EXPECT_EQ (samples, std::vector<float> (300, 1.0f));
    EXPECT_EQ (unprepared.getWritePosition(), 0);
    EXPECT_EQ (unprepared.getDelayLength(), 0);

    // A lower rate shrinks the line below the write position: it is brought back inside.
    Rig rig;
    rig.delay.prepare (8000.0, 512);
    rig.run (std::vector<float> (7 * 1024, 0.0f), [] (int) {}, 1024);
    ASSERT_GT (rig.delay.getWritePosition(), lineLength);
    rig.delay.prepare (rate, blockSize);
    EXPECT_EQ (rig.delay.getDelayLength(), lineLength);
    EXPECT_GE (rig.delay.getWritePosition(), 0);
    EXPECT_LT (rig.delay.getWritePosition(), lineLength);

    // Blocks of 200 against a prepared 64 still echo on time.
    rig.time = 0.25f;
    rig.run (std::vector<float> (200, 0.0f), [] (int) {}, 200);
    const auto output = rig.run (impulses (600, { 150 }), [] (int) {}, 200);
    expectOnly (output, { { 150, 1.0f }, { 400, tap } });
}

TEST (LofiDelay, AnUnreadableResponseKeepsThePreviousOne)
{
    Rig rig;
    const char garbage[] = "not an audio file at all";
    rig.delay.setImpulseResponse (garbage, sizeof (garbage));
    rig.delay.prepare (rate, blockSize);
    rig.time = 1.0f;

    const auto output = rig.run (impulses (1100, { 5 }));
    expectOnly (output, { { 5, 1.0f }, { 1005, tap } });
}

TEST (LofiDelay, TheEmbeddedResponseColoursEachEcho)
{
    // Whatever its shape, the normalised response carries the energy 0.125^2, and each write adds 4 dB.
    LofiDelay delay;
    std::atomic<float> time { 1.0f }, feedback { 0.0f }, mix { 1.0f };
    delay.timeValue = TestParameters::knob (time);
    delay.feedbackValue = TestParameters::knob (feedback);
    delay.mixValue = TestParameters::knob (mix);
    delay.prepare (48000.0, 512);

    std::vector<float> samples (48000 + 4096, 0.0f);
    samples[1000] = 1.0f;

    for (size_t start = 0; start < samples.size(); start += 512)
    {
        float* data = samples.data() + start;
        juce::AudioBuffer<float> block (&data, 1, (int) std::min ((size_t) 512, samples.size() - start));
        delay.process (block);
    }

    double energy = 0.0;
    int spread = 0;
    for (size_t i = 49000; i < samples.size(); ++i)
    {
        energy += (double) samples[i] * (double) samples[i];
        spread += std::abs (samples[i]) > 1.0e-4f ? 1 : 0;
    }

    const auto writeTap = 0.125f * std::pow (10.0f, 0.2f);   // at 48000 Hz the response keeps its level
    EXPECT_NEAR (energy, (double) (writeTap * writeTap), 1.0e-3);
    EXPECT_GT (spread, 10);   // a response, not a single tap
    float early = 0.0f;   // nothing audible before the echo is due
    for (size_t i = 1001; i < 49000; ++i)
        early = std::max (early, std::abs (samples[i]));
    EXPECT_LT (early, 1.0e-6f);
}


namespace
{
    // The shipped response at a device rate: the delay alone, knobs bound to local values.
    struct ShippedDelay
    {
        explicit ShippedDelay (double sampleRateToUse, float timeToUse, float feedbackToUse)
            : sampleRate (sampleRateToUse), time (timeToUse), feedback (feedbackToUse)
        {
            delay.timeValue = TestParameters::knob (time);
            delay.feedbackValue = TestParameters::knob (feedback);
            delay.mixValue = TestParameters::knob (mix);
            delay.prepare (sampleRate, 512);

            // The convolutions take the response on their own thread and cross-fade into it.
            juce::Thread::sleep (200);
        }

        void run (juce::AudioBuffer<float>& signal)
        {
            for (int start = 0; start < signal.getNumSamples(); start += 512)
            {
                juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 1, start,
                                                juce::jmin (512, signal.getNumSamples() - start));
                delay.process (block);
            }
        }

        double sampleRate;
        std::atomic<float> time, feedback, mix { 1.0f };
        LofiDelay delay;
    };

    // Largest magnitude of the spectrum of `length` samples from `start`: one echo's gain.
    float peakGain (const juce::AudioBuffer<float>& signal, int start, int length)
    {
        const auto order = (int) std::ceil (std::log2 ((double) length));
        juce::dsp::FFT fft (order);
        std::vector<float> work ((size_t) (2 << order), 0.0f);

        for (int i = 0; i < length; ++i)
            work[(size_t) i] = signal.getSample (0, start + i);

        fft.performFrequencyOnlyForwardTransform (work.data());
        return *std::max_element (work.begin(), work.begin() + (1 << (order - 1)) + 1);
    }

    const std::vector<double> delayRates { 48000.0, 44100.0, 96000.0, 192000.0 };   // the reference first
}

TEST (LofiDelay, EachEchoHasTheSameGainBelowOneAtEveryRate)
{
    // The first echo of an impulse passed the input colouring once: its gain is the loop gain at
    // feedback 1, since each feedback pass colours the same way.
    float reference = 0.0f;

    for (auto sampleRate : delayRates)
    {
        SCOPED_TRACE (sampleRate);
        ShippedDelay rig (sampleRate, 0.1f, 0.0f);

        const auto impulseAt = (int) (0.2 * sampleRate);   // past the fade-ins of the read and the response
        const auto echoAt = impulseAt + (int) std::lround (0.1 * sampleRate);
        juce::AudioBuffer<float> signal (1, echoAt + (int) (0.05 * sampleRate));
        signal.clear();
        signal.setSample (0, impulseAt, 1.0f);
        rig.run (signal);

        const auto gain = peakGain (signal, echoAt - 64, (int) (0.04 * sampleRate));
        EXPECT_LT (gain, 0.97f);

        if (sampleRate == 48000.0)
            reference = gain;
        else
            EXPECT_NEAR (juce::Decibels::gainToDecibels (gain), juce::Decibels::gainToDecibels (reference), 0.1);
    }
}

TEST (LofiDelay, FullFeedbackOnAGuitarDecaysAlikeAtEveryRate)
{
    // A guitar DI at full feedback, then silence: the echoes fade at the same rate per second
    // everywhere, and nothing runs away.
    double referenceDecay = 0.0;

    for (auto sampleRate : delayRates)
    {
        SCOPED_TRACE (sampleRate);
        ShippedDelay rig (sampleRate, 0.3f, 1.0f);

        const auto guitar = SignalMeasure::guitarAt (sampleRate, -6.0f);
        juce::AudioBuffer<float> signal (1, guitar.getNumSamples() + (int) (6.0 * sampleRate));
        signal.clear();
        signal.copyFrom (0, 0, guitar, 0, 0, guitar.getNumSamples());
        rig.run (signal);

        auto finite = true;
        for (int n = 0; n < signal.getNumSamples(); ++n)
            finite = finite && std::isfinite (signal.getSample (0, n));

        ASSERT_TRUE (finite);
        EXPECT_LT (SignalMeasure::peakDecibels (signal), 6.0);

        // Level one and five seconds after the guitar stops, over one second each.
        const auto window = (int) sampleRate;
        const auto early = SignalMeasure::rmsDecibels (signal, guitar.getNumSamples() + window, window);
        const auto late = SignalMeasure::rmsDecibels (signal, guitar.getNumSamples() + 5 * window - window, window);
        const auto decayPerSecond = (early - late) / 4.0;
        EXPECT_GT (decayPerSecond, 0.5);

        if (sampleRate == 48000.0)
            referenceDecay = decayPerSecond;
        else
            EXPECT_NEAR (decayPerSecond, referenceDecay, 0.25);
    }
}

namespace
{
    // Seconds from `from` to the last sample at or above the level.
    double secondsAbove (const juce::AudioBuffer<float>& signal, int from, float level, double sampleRate)
    {
        for (int n = signal.getNumSamples(); --n >= from;)
            for (int channel = 0; channel < signal.getNumChannels(); ++channel)
                if (std::abs (signal.getSample (channel, n)) >= level)
                    return (n + 1 - from) / sampleRate;

        return 0.0;
    }
}

TEST (LofiDelay, TheReportedTailCoversTheLongestEchoesClosely)
{
    // The longest echoes: a full-scale sine long enough to build them up, at the frequency near
    // the colouring's peak that one time round passes in phase (found from one echo).
    constexpr float time = 0.3f, silence = 1.0e-4f;

    for (auto sampleRate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (sampleRate);
        ShippedDelay probe (sampleRate, time, 0.0f);
        const auto impulseAt = (int) (0.2 * sampleRate);
        juce::AudioBuffer<float> echo (1, impulseAt + (int) ((time + 0.05) * sampleRate));
        echo.clear();
        echo.setSample (0, impulseAt, 1.0f);
        probe.run (echo);

        // The echo's spectrum: coarsely its peak, then finely the frequency it passes in phase.
        const auto echoAt = impulseAt + (int) std::lround (time * sampleRate) - 64;
        const auto echoEnd = echoAt + (int) (0.02 * sampleRate);
        const auto component = [&] (double f, bool inPhaseOnly)
        {
            auto re = 0.0, im = 0.0;
            for (int n = echoAt; n < echoEnd; ++n)
            {
                const auto phase = juce::MathConstants<double>::twoPi * f * (n - impulseAt) / sampleRate;
                re += echo.getSample (0, n) * std::cos (phase);
                im += inPhaseOnly ? 0.0 : echo.getSample (0, n) * std::sin (phase);
            }
            return std::sqrt (re * re + im * im) * (re < 0.0 && inPhaseOnly ? -1.0 : 1.0);
        };
        const auto strongest = [&] (double from, double to, double step, bool inPhaseOnly)
        {
            auto found = from, best = -1.0e9;
            for (auto f = from; f < to; f += step)
                if (const auto value = component (f, inPhaseOnly); value > best)
                    best = value, found = f;
            return found;
        };
        const auto peak = strongest (100.0, 0.4 * sampleRate, 5.0, false);
        const auto frequency = strongest (peak - 20.0, peak + 20.0, 0.02, true);

        ShippedDelay rig (sampleRate, time, 1.0f);
        const auto played = (int) (20.0 * time * sampleRate);
        const auto reported = rig.delay.getTail (time, 1.0f, 1.0f, silence);
        ASSERT_TRUE (std::isfinite (reported.seconds));

        juce::AudioBuffer<float> signal (1, played + (int) ((reported.seconds + 2.0) * sampleRate));
        signal.clear();
        for (int n = 0; n < played; ++n)
            signal.setSample (0, n, (float) std::sin (juce::MathConstants<double>::twoPi * frequency * n / sampleRate));
        rig.run (signal);

        const auto measured = secondsAbove (signal, played, silence, sampleRate);
        EXPECT_GT (measured, 20.0);
        EXPECT_GE (reported.seconds, measured) << "at " << frequency << " Hz";
        EXPECT_LE (reported.seconds, measured * 1.1) << "at " << frequency << " Hz";
        EXPECT_GE (reported.peak, signal.getMagnitude (0, 0, signal.getNumSamples()));
    }
}

TEST (LofiDelay, TheTailFollowsTheKnobs)
{
    LofiDelay delay;
    delay.prepare (48000.0, 512);
    const auto seconds = [&] (float time, float feedback, float mix) { return delay.getTail (time, feedback, mix, 1.0e-4f).seconds; };
    constexpr double response = 0.01;   // the embedded response's length

    EXPECT_EQ (seconds (1.0f, 1.0f, 0.0f), 0.0);                             // nothing of the line is heard
    EXPECT_NEAR (seconds (0.5f, 0.0f, 1.0f), 0.5 + response, 1.0e-6);        // one echo
    EXPECT_NEAR (seconds (0.0f, 1.0f, 1.0f), response, 1.0e-6);              // the input write covers the feedback
    EXPECT_LT (seconds (0.5f, 0.5f, 1.0f), seconds (0.5f, 0.9f, 1.0f));
    EXPECT_NEAR (seconds (1.0f, 0.9f, 1.0f) / seconds (0.5f, 0.9f, 1.0f), (1.0 + response) / (0.5 + response), 1.0e-6);
    EXPECT_LT (seconds (1.0f, 0.9f, 0.1f), seconds (1.0f, 0.9f, 1.0f));

    // A long tonal response colours with more gain than a pass loses: the echoes never die.
    juce::MemoryBlock tonal;
    {
        auto* stream = new juce::MemoryOutputStream (tonal, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream, 48000.0, 1, 24, {}, 0));
        juce::AudioBuffer<float> tone (1, 48000);
        for (int n = 0; n < tone.getNumSamples(); ++n)
            tone.setSample (0, n, 0.5f * std::sin (0.1f * (float) n));
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }
    delay.setImpulseResponse (tonal.getData(), tonal.getSize());
    delay.prepare (48000.0, 512);
    EXPECT_TRUE (std::isinf (seconds (0.5f, 1.0f, 1.0f)));
    EXPECT_TRUE (std::isfinite (seconds (0.5f, 0.0f, 1.0f)));
}
