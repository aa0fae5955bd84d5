/*
 * Tests EffectsNGProcessor as a downward expander whose gain in dB is the envelope in dB times (1
 * - 1/ratio), with ratio = threshold * 4 + 1, and unity gain once the envelope is at or below -110
 * dB. Gate wraps one mono processor whose threshold knob reads an atomic that the tests set before
 * running. Its run method feeds a copy of a signal through the processor block by block, in place.
 * steadyAt builds inputs whose envelope settles at a chosen dB level, so the settled gain can be
 * read from the last sample. ReferenceGate restates the gain law per sample with logs and
 * exponentials, and the last two tests hold the processor to within -80 dB of it across rates,
 * block sizes, knob moves and a long decay.
 */
#include "EffectsNGProcessor.h"
#include "TestSignals.h"
#include "TestParameters.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
    // Factor from a sample to the level the envelope follows. steadyAt divides by it so the
    // envelope lands on the level asked for, and the reference multiplies by it before the
    // follower.
    constexpr double envelopeGain = 7.94328;

    // Owns one mono processor prepared for the given rate and block size. Assigning the threshold
    // field between runs changes what the gate does.
    struct Gate
    {
        explicit Gate (double sampleRate = 44100.0, int blockSize = 256)
            : stage (nullptr)
        {
            stage.thresholdValue = TestParameters::knob (threshold);
            stage.setPlayConfigDetails (1, 1, sampleRate, blockSize);
            stage.prepareToPlay (sampleRate, blockSize);
        }

        // Copies the input and processes the copy in place, one AudioBuffer view per block, with
        // the last view holding what is left. For example, 4000 samples in blocks of 256 give 15
        // full blocks and one of 160.
        std::vector<float> run (const std::vector<float>& input, int blockSize = 256)
        {
            std::vector<float> output (input);

            for (size_t start = 0; start < output.size(); start += (size_t) blockSize)
            {
                float* data = output.data() + start;
                // The buffer refers to the vector's memory through data, so processBlock writes
                // straight into output.
                juce::AudioBuffer<float> block (&data, 1, (int) std::min ((size_t) blockSize, output.size() - start));
                juce::MidiBuffer midi;
                stage.processBlock (block, midi);
            }

            return output;
        }

        // Declared before stage, so it is built first and destroyed after the stage that reads it.
        std::atomic<float> threshold { 0.0f };
        EffectsNGProcessor stage;
    };

    // An alternating signal whose envelope settles at the given level in dB.
    std::vector<float> steadyAt (double envelopeDb, size_t length)
    {
        // For -20 dB, x is 0.1 / envelopeGain, so the rectified level fed to the envelope is 0.1
        // on every sample. Alternating the sign leaves that level constant.
        const auto x = (float) (std::pow (10.0, envelopeDb / 20.0) / envelopeGain);
        std::vector<float> signal (length);

        for (size_t i = 0; i < length; ++i)
            signal[i] = (i % 2 == 0) ? x : -x;

        return signal;
    }

    // Gain in dB from one input sample to its output sample. The input must be non-zero.
    double gainDb (float in, float out) { return 20.0 * std::log10 ((double) out / (double) in); }

    // The gate as first written: per sample, the envelope in dB from a log and the gain as a
    // quotient of two exponentials.
    struct ReferenceGate
    {
        // One-pole coefficients for 1 ms attack and 50 ms release, with the rate truncated to an
        // integer first. At 44100 Hz, attack = exp(-1/44.1) ≈ 0.97758 and release = exp(-1/2205) ≈
        // 0.99955, the values the envelope test recovers.
        explicit ReferenceGate (double sampleRate)
            : attack (std::exp (-1.0 / ((double) (int) sampleRate * 0.001))),
              release (std::exp (-1.0 / ((double) (int) sampleRate * 0.05)))
        {
        }

        void process (float* samples, int n, float threshold)
        {
            // Threshold 0, 0.5 and 1 give ratios 1, 3 and 5.
            const double ratio = (double) (threshold * 4.0f + 1.0f);

            for (int i = 0; i < n; ++i)
            {
                const double x = samples[i];
                const double level = std::abs (x * envelopeGain);
                // Attack applies while the level is above the envelope, release otherwise.
                const double c = level > envelope ? attack : release;
                envelope = c * envelope + (1.0 - c) * level;
                // 8.685889638065037 is 20 / ln 10, so d is the envelope in dB.
                const double d = 8.685889638065037 * std::log (envelope);

                // While the envelope is exactly 0, the log is -infinity and the sample passes
                // unchanged.
                if (std::isinf (d))
                    continue;

                // At or below -110 dB, q equals d and the gain is unity. Above it, q is d divided
                // by the ratio.
                const double q = d > -110.0 ? d / ratio : d;
                // 0.1151292546497 is ln 10 / 20, so the quotient is envelope^(1 - 1/ratio). For
                // ratio 5 and a -20 dB envelope, 0.1 / 0.631 ≈ 0.158, which is -16 dB.
                samples[i] = (float) (x * (std::exp (0.1151292546497 * d) / std::exp (0.1151292546497 * q)));
            }
        }

        // The envelope carries over between process calls, so a signal split into blocks follows
        // the same path as a single call.
        double attack, release, envelope = 0.0;
    };
}

TEST (NoiseGate, ThresholdZeroIsTransparent)
{
    Gate gate;
    // Ratio 1 makes q equal d, so every gain is exactly 1 and the output must match bit for bit.
    gate.threshold = 0.0f;

    std::vector<float> input (4000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) (std::sin ((double) i * 0.05) * std::exp (-(double) i / 400.0));

    // The first two samples are zero, so the output starts while the envelope is still exactly 0.
    input[0] = 0.0f;
    input[1] = 0.0f;

    EXPECT_EQ (gate.run (input), input);
}

TEST (NoiseGate, ExpandsBelowThePivotAndLiftsAboveIt)
{
    struct Case { float threshold; double envelopeDb, expectedGainDb; };
    // Above the floor the expected gain is envelopeDb * (1 - 1/ratio): -20 * 0.8 = -16, 10 * 0.8 =
    // 8, -105 * 0.8 = -84, and -20 * 2/3 for ratio 3. At -115 dB the envelope is below the floor,
    // so the gain is 0 dB.
    const Case cases[] = {
        { 1.0f, -20.0, -16.0 },   // ratio 5
        { 1.0f, 10.0, 8.0 },
        { 1.0f, -105.0, -84.0 },  // still above the floor
        { 1.0f, -115.0, 0.0 },    // below the floor: unity
        { 0.5f, -20.0, -40.0 / 3.0 },  // ratio 3
    };

    for (const auto& c : cases)
    {
        Gate gate;
        gate.threshold = c.threshold;
        // 20000 samples let the envelope settle. Only the last sample's gain is compared, to
        // within 0.001 dB.
        const auto input = steadyAt (c.envelopeDb, 20000);
        const auto output = gate.run (input);

        EXPECT_NEAR (gainDb (input.back(), output.back()), c.expectedGainDb, 1.0e-3)
            << "threshold " << c.threshold << ", envelope " << c.envelopeDb << " dB";
    }
}

TEST (NoiseGate, EnvelopeStartsAtZeroAndFollowsAttackAndRelease)
{
    Gate gate;
    gate.threshold = 1.0f;   // ratio 5: gain = envelope^0.8, so envelope = gain^1.25

    const double loud = 0.1, quiet = 0.001;   // envelope levels
    // Three zeros come first, then the loud level up to index 19999, then three quiet samples from
    // index 20000.
    std::vector<float> input (3, 0.0f);
    input.resize (20000, (float) (loud / envelopeGain));
    input.resize (20003, (float) (quiet / envelopeGain));

    const auto output = gate.run (input);

    // Silence while the envelope is exactly 0 passes as silence, not as NaN.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (output[(size_t) i], 0.0f);

    // Ratio 5 gives gain = envelope^0.8, so the envelope is recovered as gain^1.25. This holds
    // only where the input is non-zero.
    const auto envelopeAt = [&] (size_t i) { return std::pow ((double) output[i] / (double) input[i], 1.25); };

    // First non-zero sample: the envelope rose from 0 by (1 - attack) of the level.
    const double attack = 1.0 - envelopeAt (3) / loud;
    // Expected value is exp(-1/44.1).
    EXPECT_NEAR (attack, 0.97758, 1.0e-4);

    // Falling: each sample keeps `release` of the distance to the new level.
    const double release = (envelopeAt (20001) - quiet) / (envelopeAt (20000) - quiet);
    // Expected value is exp(-1/2205).
    EXPECT_NEAR (release, 0.99955, 1.0e-4);

    // A new preparation starts the envelope from 0 again.
    gate.stage.prepareToPlay (44100.0, 256);
    // For this single sample, the envelope goes from 0 to (1 - attack) * loud, the same step as at
    // index 3.
    const auto again = gate.run (std::vector<float> (1, (float) (loud / envelopeGain)));
    EXPECT_NEAR (std::pow ((double) again[0] / (loud / envelopeGain), 1.25), (1.0 - attack) * loud, 1.0e-6);
}

TEST (NoiseGate, MatchesItsFirstFormOnGuitar)
{
    // Playing at two levels with silence between, so that the envelope crosses the pivot and the
    // floor; the knob moves between blocks.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int block : { 32, 256, 1000 })
        {
            SCOPED_TRACE (std::to_string ((int) rate) + " Hz, block " + std::to_string (block));
            const auto guitar = TestSignals::humbuckerDi (rate, -6.0f);
            const int played = std::min (guitar.getNumSamples(), (int) rate);
            // The layout is the guitar for up to one second, one second of zeros, the same guitar
            // 40 dB lower, then one second of zeros.
            std::vector<float> input ((size_t) (played * 2 + (int) (2.0 * rate)), 0.0f);

            for (int i = 0; i < played; ++i)
            {
                input[(size_t) i] = guitar.getSample (0, i);
                input[(size_t) (played + (int) rate + i)] = guitar.getSample (0, i) * 0.01f;
            }

            Gate gate (rate, block);
            ReferenceGate reference (rate);
            auto out = input, ref = input;
            double error = 0.0, signal = 0.0;

            for (size_t start = 0, index = 0; start < input.size(); start += (size_t) block, ++index)
            {
                const auto n = (int) std::min ((size_t) block, input.size() - start);
                // The knob cycles through 0, 0.25, 0.5, 0.75 and 1 with the block index. Both
                // gates get the same value before each block.
                const float threshold = (float) (index % 5) / 4.0f;
                gate.threshold = threshold;
                float* data = out.data() + start;
                juce::AudioBuffer<float> view (&data, 1, n);
                juce::MidiBuffer midi;
                gate.stage.processBlock (view, midi);
                // The reference sees the same block boundaries and knob values, so any difference
                // lies in the gain computation.
                reference.process (ref.data() + start, n, threshold);
            }

            for (size_t i = 0; i < input.size(); ++i)
            {
                error += ((double) out[i] - ref[i]) * ((double) out[i] - ref[i]);
                signal += (double) ref[i] * ref[i];
            }

            // Compares error energy to signal energy in dB. The 1e-30 floor keeps an exact match
            // from taking the log of zero.
            EXPECT_LT (10.0 * std::log10 (std::max (error, 1.0e-30) / signal), -80.0);
        }
}

TEST (NoiseGate, MatchesItsFirstFormThroughoutAGatedDecay)
{
    // A note dying away from -6 dBFS through the floor to -150 dBFS: every stretch of it, the
    // quiet ones pushed far down included, keeps to the first form's output, measured against
    // that stretch's own level.
    constexpr double rate = 48000.0;
    // 3 s at 48000 Hz is 144000 samples, which makes sixty stretches of 2400 samples (50 ms).
    constexpr int block = 256, length = (int) (3.0 * rate), stretch = (int) (0.05 * rate);
    std::vector<float> input ((size_t) length);

    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        // Amplitude 0.5 falls 48 dB per second, a 144 dB fall over 3 s. The signal is a 196 Hz
        // tone plus its third harmonic at 0.3.
        input[(size_t) i] = (float) (0.5 * std::pow (10.0, -48.0 * t / 20.0)
                                     * (std::sin (2.0 * juce::MathConstants<double>::pi * 196.0 * t)
                                        + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 588.0 * t)));
    }

    for (const float threshold : { 0.1f, 0.5f, 1.0f })
    {
        SCOPED_TRACE ("threshold " + std::to_string (threshold));
        Gate gate (rate, block);
        gate.threshold = threshold;
        ReferenceGate reference (rate);
        const auto out = gate.run (input, block);
        auto ref = input;

        for (int start = 0; start < length; start += block)
            reference.process (ref.data() + start, std::min (block, length - start), threshold);

        double worstDb = -1000.0;

        for (int start = 0; start + stretch <= length; start += stretch)
        {
            double error = 0.0, signal = 0.0;

            for (int i = start; i < start + stretch; ++i)
            {
                error += ((double) out[(size_t) i] - ref[(size_t) i]) * ((double) out[(size_t) i] - ref[(size_t) i]);
                signal += (double) ref[(size_t) i] * ref[(size_t) i];
            }

            // Every stretch must carry energy, or the ratio below would divide by zero.
            ASSERT_GT (signal, 0.0) << "at " << start / rate << " s";
            // Each stretch is measured against its own energy. The floor keeps log10 finite when a
            // stretch matches exactly.
            worstDb = std::max (worstDb, 10.0 * std::log10 (std::max (error, 1.0e-300) / signal));
        }

        // The worst stretch decides, so loud stretches cannot mask errors in quiet ones.
        EXPECT_LT (worstDb, -80.0);
    }
}
