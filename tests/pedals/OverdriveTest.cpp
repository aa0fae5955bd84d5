#include "EffectsODProcessor.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;

    struct Overdrive
    {
        explicit Overdrive (double sampleRate = 44100.0, int blockSize = 256)
            : stage (nullptr)
        {
            stage.driveValue = &drive;
            stage.toneValue = &tone;
            stage.levelValue = &level;
            stage.setPlayConfigDetails (1, 1, sampleRate, blockSize);
            stage.prepareToPlay (sampleRate, blockSize);
        }

        std::vector<float> run (std::vector<float> samples, int blockSize = 256)
        {
            for (size_t start = 0; start < samples.size(); start += (size_t) blockSize)
            {
                float* data = samples.data() + start;
                juce::AudioBuffer<float> block (&data, 1, (int) std::min ((size_t) blockSize, samples.size() - start));
                juce::MidiBuffer midi;
                stage.processBlock (block, midi);
            }

            return samples;
        }

        std::atomic<float> drive { 0.5f }, tone { 0.5f }, level { 0.5f };
        EffectsODProcessor stage;
    };

    std::vector<float> sine (double frequency, double amplitude, double sampleRate, size_t length)
    {
        std::vector<float> signal (length);
        for (size_t i = 0; i < length; ++i)
            signal[i] = (float) (amplitude * std::sin (2.0 * pi * frequency * (double) i / sampleRate));
        return signal;
    }

    double rmsOfSecondHalf (const std::vector<float>& signal)
    {
        double sum = 0.0;
        for (size_t i = signal.size() / 2; i < signal.size(); ++i)
            sum += (double) signal[i] * (double) signal[i];
        return std::sqrt (sum / (double) (signal.size() - signal.size() / 2));
    }

    // The pole of a one-pole section at f for the rate, the ratio taken in single precision.
    double pole (double frequency, double rate) { return std::exp (-2.0 * pi * (double) ((float) frequency / (float) rate)); }
}

TEST (Overdrive, KnobsSetTheModel)
{
    struct Case { float drive, tone, level; double preGain, lowPassHz, outputFactor; };
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f, 11.220184543019098, 20000.0, 0.1 },
        { 1.0f, 1.0f, 1.0f, 123.42202997320497, 8000.0, 0.1 * 0.3 },
        { 0.5f, 0.25f, 0.3f, 112.20184543018587 / 16.0 + 11.220184543019098, 20000.0 - 12000.0 / 16.0, 0.03 * (1.0 - 0.7 / 16.0) },
    };

    for (const auto& c : cases)
    {
        Overdrive od;
        od.drive = c.drive;
        od.tone = c.tone;
        od.level = c.level;
        od.run (std::vector<float> (64, 0.0f));

        const auto& model = od.stage.getModel();
        EXPECT_NEAR (model.preGain, c.preGain, 1.0e-9) << "drive " << c.drive;
        EXPECT_NEAR (model.lowPassFrequency, c.lowPassHz, 1.0e-9) << "drive " << c.drive;
        EXPECT_NEAR (model.level * (1.0 - 0.7 * model.driveAmount), c.outputFactor, 1.0e-7) << "drive " << c.drive;
        EXPECT_EQ (model.tone, (double) c.tone);
        EXPECT_DOUBLE_EQ (model.driveLowPass.a1, pole (c.lowPassHz, 44100.0));
    }
}

TEST (Overdrive, FixedFiltersKeepTheir44100HzCoefficientsAtOtherRates)
{
    Overdrive od (48000.0, 256);
    od.drive = 1.0f;
    od.run (std::vector<float> (256, 0.0f));

    const auto& model = od.stage.getModel();
    EXPECT_DOUBLE_EQ (model.inputHighPass.a1, pole (720.0, 44100.0));
    EXPECT_DOUBLE_EQ (model.inputHighPass.b0, (1.0 + pole (720.0, 44100.0)) / 2.0);
    EXPECT_DOUBLE_EQ (model.outputLowPass.a1, pole (723.4, 44100.0));
    EXPECT_DOUBLE_EQ (model.toneHighPass.a1, pole (3170.0, 44100.0));

    Dsp::BiquadHighShelf<1> shelfAt44100;
    shelfAt44100.setup (44100.0, 1600.0, 15.0, 0.707);
    EXPECT_DOUBLE_EQ (model.highShelf.getBiquad().getB0(), shelfAt44100.getBiquad().getB0());
    EXPECT_DOUBLE_EQ (model.highShelf.getBiquad().getA1(), shelfAt44100.getBiquad().getA1());

    // The drive low-pass alone follows the actual rate.
    EXPECT_DOUBLE_EQ (model.driveLowPass.a1, pole (8000.0, 48000.0));
    EXPECT_DOUBLE_EQ (model.driveLowPass.b0, 1.0 - pole (8000.0, 48000.0));
}

TEST (Overdrive, LevelZeroAndSilenceGiveSilence)
{
    Overdrive od;
    od.drive = 1.0f;
    od.level = 0.0f;
    const auto loud = od.run (sine (440.0, 2.0, 44100.0, 4096));
    for (auto sample : loud)
        ASSERT_EQ (sample, 0.0f);

    Overdrive quiet;
    quiet.drive = 1.0f;
    quiet.level = 1.0f;
    for (auto sample : quiet.run (std::vector<float> (4096, 0.0f)))
        ASSERT_LT (std::abs (sample), 1.0e-18f);
}

TEST (Overdrive, OutputNeverExceedsTheFinalClipper)
{
    // Drive 0 with the shelf keeps the most level into the final clipper, which drives it near its limit.
    struct Case { float drive, tone; float atLeast; };
    const Case cases[] = { { 1.0f, 0.0f, 0.01f }, { 1.0f, 1.0f, 0.01f }, { 0.0f, 0.5f, 0.01f }, { 0.0f, 1.0f, 0.25f } };

    for (const auto& c : cases)
    {
        Overdrive od;
        od.drive = c.drive;
        od.tone = c.tone;
        od.level = 1.0f;

        auto input = sine (3000.0, 8.0, 44100.0, 8192);
        for (size_t i = 0; i < input.size(); i += 97)
            input[i] = (i % 2 == 0) ? 20.0f : -20.0f;

        float peak = 0.0f;
        for (auto sample : od.run (input))
            peak = std::max (peak, std::abs (sample));

        EXPECT_LE (peak, 0.33f) << "drive " << c.drive << ", tone " << c.tone;
        EXPECT_GT (peak, c.atLeast) << "drive " << c.drive << ", tone " << c.tone;
    }
}

TEST (Overdrive, ToneBlendsTheShelfAgainstTheHighCut)
{
    // A small signal keeps the clippers linear; tone 1 is the shelf path, tone 0 the high-cut path.
    const auto levelAt = [] (double frequency, float tone)
    {
        Overdrive od;
        od.drive = 0.0f;
        od.tone = tone;
        od.level = 1.0f;
        return rmsOfSecondHalf (od.run (sine (frequency, 0.001, 44100.0, 16384)));
    };

    const auto lowDifferenceDb = 20.0 * std::log10 (levelAt (200.0, 1.0f) / levelAt (200.0, 0.0f));
    const auto highDifferenceDb = 20.0 * std::log10 (levelAt (6000.0, 1.0f) / levelAt (6000.0, 0.0f));

    EXPECT_LT (std::abs (lowDifferenceDb), 1.5);
    EXPECT_GT (highDifferenceDb, 15.0);

    const auto half = levelAt (6000.0, 0.5f);
    EXPECT_GT (half, levelAt (6000.0, 0.0f));
    EXPECT_LT (half, levelAt (6000.0, 1.0f));
}
