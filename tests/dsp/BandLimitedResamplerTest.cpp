#include "dsp/BandLimitedResampler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    juce::AudioBuffer<float> sine (double frequency, double rate, int length)
    {
        juce::AudioBuffer<float> buffer (1, length);

        for (int n = 0; n < length; ++n)
            buffer.setSample (0, n, (float) std::sin (juce::MathConstants<double>::twoPi * frequency * n / rate));

        return buffer;
    }

    struct Conversion
    {
        double from, to, frequency;
        bool passes;   // else the tone lies beyond the lower rate's band and must vanish
    };

    class Resampled : public ::testing::TestWithParam<Conversion> {};
}

// A tone comes out at the new rate unchanged in level and phase (no delay, no images) when it
// lies in the passband, and not at all when it would alias.
TEST_P (Resampled, ToneKeepsLevelAndPhaseOrIsRejected)
{
    const auto [from, to, frequency, passes] = GetParam();
    const auto output = BandLimitedResampler::resample (sine (frequency, from, (int) (0.1 * from)), from, to);
    ASSERT_EQ (output.getNumSamples(), juce::roundToInt (0.1 * to));

    // Away from the ends, where the kernel runs out of input.
    const auto ideal = sine (frequency, to, output.getNumSamples());
    double error = 0.0, energy = 0.0;

    for (int m = (int) (0.02 * to); m < (int) (0.08 * to); ++m)
    {
        const auto expected = passes ? ideal.getSample (0, m) : 0.0f;
        error += juce::square ((double) output.getSample (0, m) - expected);
        energy += juce::square ((double) ideal.getSample (0, m));
    }

    EXPECT_LT (10.0 * std::log10 (error / energy + 1.0e-30), -90.0) << frequency << " Hz, " << from << " to " << to;
}

INSTANTIATE_TEST_SUITE_P (Rates, Resampled, ::testing::Values (Conversion { 48000.0, 96000.0, 1000.0, true },
                                                               Conversion { 48000.0, 96000.0, 20000.0, true },
                                                               Conversion { 48000.0, 192000.0, 12000.0, true },
                                                               Conversion { 48000.0, 88200.0, 19000.0, true },
                                                               Conversion { 48000.0, 44100.0, 20000.0, true },
                                                               Conversion { 48000.0, 32000.0, 14500.0, true },
                                                               Conversion { 48000.0, 32000.0, 17500.0, false },
                                                               Conversion { 192000.0, 48000.0, 30000.0, false }));

TEST (BandLimitedResampler, KeepsChannelsApartAndEqualRatesUnchanged)
{
    juce::AudioBuffer<float> two (2, 300);

    for (int n = 0; n < 300; ++n)
    {
        two.setSample (0, n, (float) std::sin (0.05 * n));
        two.setSample (1, n, n == 10 ? 1.0f : 0.0f);
    }

    const auto same = BandLimitedResampler::resample (two, 44100.0, 44100.0);
    ASSERT_EQ (same.getNumSamples(), 300);
    for (int n = 0; n < 300; ++n)
        ASSERT_EQ (same.getSample (0, n), two.getSample (0, n));

    // At twice the rate every other sample is an input sample; the impulse stays on its channel.
    const auto doubled = BandLimitedResampler::resample (two, 44100.0, 88200.0);
    ASSERT_EQ (doubled.getNumChannels(), 2);
    ASSERT_EQ (doubled.getNumSamples(), 600);
    for (int n = 0; n < 300; ++n)
    {
        EXPECT_NEAR (doubled.getSample (0, 2 * n), two.getSample (0, n), 1.0e-4f) << n;
        EXPECT_NEAR (doubled.getSample (1, 2 * n), two.getSample (1, n), 1.0e-4f) << n;
    }

    // A single sample still gives one; unusable rates change nothing.
    juce::AudioBuffer<float> one (1, 1);
    one.setSample (0, 0, 1.0f);
    EXPECT_EQ (BandLimitedResampler::resample (one, 48000.0, 44100.0).getNumSamples(), 1);
    EXPECT_EQ (BandLimitedResampler::resample (one, 0.0, 44100.0).getNumSamples(), 1);
    EXPECT_EQ (BandLimitedResampler::resample (two, 48000.0, std::nan ("")).getNumSamples(), 300);
}
