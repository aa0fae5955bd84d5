/*
 * Tests EffectsODProcessor through a mono wrapper whose drive, tone and level knobs are atomics
 * that the tests set before running blocks. Some tests read the processor's model after a run of
 * silence and check its gains, corners and filter coefficients against values worked out here.
 * Others measure the output: silence and clipping limits, the tone blend, equal sound across
 * sample rates, how soon a stepped knob settles, and whether the vector clippers match the
 * one-by-one clippers. pole gives the one-pole coefficient that first-order filters are compared
 * with, using the same single-precision ratio.
 */
#include "EffectsODProcessor.h"

#include "SignalMeasure.h"
#include "TestParameters.h"
#include "TestSignals.h"
#include "dsp/SimdSwitches.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;

    // Owns one mono processor prepared for the given rate and block size. Its three knobs read the
    // fields below, which start at 0.5.
    struct Overdrive
    {
        explicit Overdrive (double sampleRate = 44100.0, int blockSize = 256)
            : stage (nullptr)
        {
            stage.driveValue = TestParameters::knob (drive);
            stage.toneValue = TestParameters::knob (tone);
            stage.levelValue = TestParameters::knob (level);
            stage.setPlayConfigDetails (1, 1, sampleRate, blockSize);
            stage.prepareToPlay (sampleRate, blockSize);
        }

        // Takes the samples by value, processes them in place in blocks with a shorter last block
        // when needed, and returns the processed copy.
        std::vector<float> run (std::vector<float> samples, int blockSize = 256)
        {
            for (size_t start = 0; start < samples.size(); start += (size_t) blockSize)
            {
                float* data = samples.data() + start;
                // The buffer views the vector's memory, so processBlock writes into samples.
                juce::AudioBuffer<float> block (&data, 1, (int) std::min ((size_t) blockSize, samples.size() - start));
                juce::MidiBuffer midi;
                stage.processBlock (block, midi);
            }

            return samples;
        }

        // Declared before stage, so the knobs are destroyed after the stage that reads them.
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

    // Takes the RMS over the later half only. For 16384 samples that is indices 8192 to 16383,
    // divided by 8192; with an odd length, the extra sample goes to the second half.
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
    // The cases imply the mapping. preGain adds 112.20184543018587 × drive^4 to its drive-0 value,
    // so drive 0.5 adds a sixteenth. The drive low-pass falls from 20000 Hz by 12000 × drive^4.
    // The output factor is 0.1 × level × (1 - 0.7 × driveAmount), where driveAmount is also
    // drive^4.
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
        od.run (std::vector<float> (2048, 0.0f));   // past the knobs' ramp

        const auto& model = od.stage.getModel();
        EXPECT_NEAR (model.preGain, c.preGain, 1.0e-9) << "drive " << c.drive;
        EXPECT_NEAR (model.lowPassFrequency, c.lowPassHz, 1.0e-9) << "drive " << c.drive;
        EXPECT_NEAR (model.level * (1.0 - 0.7 * model.driveAmount), c.outputFactor, 1.0e-7) << "drive " << c.drive;
        EXPECT_EQ (model.tone, (double) c.tone);
        // The drive low-pass pole is checked at 44100 Hz for the case's corner, e.g. 8000 Hz at
        // drive 1.
        EXPECT_DOUBLE_EQ (model.driveLowPass.a1, pole (c.lowPassHz, 44100.0));
    }
}

TEST (Overdrive, FixedFiltersSitWhere44100HzCoefficientsPutThemAt48000Hz)
{
    // At 48000 Hz the fixed filters have their 44100 Hz coefficients; every other rate keeps
    // those corners in Hz. The drive low-pass follows the actual rate.
    for (const auto rate : { 48000.0, 44100.0, 88200.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        Overdrive od (rate, 256);
        od.drive = 1.0f;
        od.run (std::vector<float> (2048, 0.0f));   // past the knobs' ramp

        // This gives 44100 at 48000 Hz and 88200 at 96000 Hz. The fixed filters must hold the
        // coefficients of their corners computed at this rate.
        const auto fixedRate = rate * 44100.0 / 48000.0;
        const auto& model = od.stage.getModel();
        EXPECT_DOUBLE_EQ (model.inputHighPass.a1, pole (720.0, fixedRate));
        // For this one-pole high-pass, b0 is (1 + a1) / 2.
        EXPECT_DOUBLE_EQ (model.inputHighPass.b0, (1.0 + pole (720.0, fixedRate)) / 2.0);
        EXPECT_DOUBLE_EQ (model.outputLowPass.a1, pole (723.4, fixedRate));
        EXPECT_DOUBLE_EQ (model.toneHighPass.a1, pole (3170.0, fixedRate));

        Dsp::BiquadHighShelf<1> shelf;
        // The comparison shelf is built at the fixed rate with 1600 Hz, 15 dB and Q 0.707.
        shelf.setup (fixedRate, 1600.0, 15.0, 0.707);
        EXPECT_DOUBLE_EQ (model.highShelf.getBiquad().getB0(), shelf.getBiquad().getB0());
        EXPECT_DOUBLE_EQ (model.highShelf.getBiquad().getA1(), shelf.getBiquad().getA1());

        EXPECT_DOUBLE_EQ (model.driveLowPass.a1, pole (8000.0, rate));
        // b0 = 1 - a1 gives the drive low-pass unity gain at DC.
        EXPECT_DOUBLE_EQ (model.driveLowPass.b0, 1.0 - pole (8000.0, rate));
    }

    // 48000 Hz is exactly what construction gives for 44100 Hz.
    Overdrive od (48000.0, 256);
    // A default-constructed ts9. The model prepared at 48000 Hz must hold the very same
    // coefficients, compared exactly.
    const ts9 constructed;
    EXPECT_EQ (od.stage.getModel().inputHighPass.a1, constructed.inputHighPass.a1);
    EXPECT_EQ (od.stage.getModel().outputLowPass.b0, constructed.outputLowPass.b0);
    EXPECT_EQ (od.stage.getModel().toneHighPass.b1, constructed.toneHighPass.b1);
    EXPECT_EQ (od.stage.getModel().highShelf.getBiquad().getB2(), constructed.highShelf.getBiquad().getB2());
}

TEST (Overdrive, SoundsTheSameAtEveryRate)
{
    // The strummed chords through the pedal at several knob settings: level and third-octave
    // bands at each rate against 48000 Hz.
    struct Knobs { float drive, tone, level; };
    const Knobs settings[] { { 0.0f, 0.5f, 0.5f }, { 0.5f, 0.5f, 0.5f }, { 1.0f, 0.0f, 1.0f }, { 1.0f, 1.0f, 0.3f } };

    for (const auto& knobs : settings)
    {
        std::vector<double> referenceBands;
        double referenceLevel = 0.0;

        // 48000 Hz comes first, so its level and bands are stored before any other rate is
        // compared with them.
        for (const auto rate : { 48000.0, 44100.0, 88200.0, 96000.0, 192000.0 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, drive " + juce::String (knobs.drive) + ", tone "
                          + juce::String (knobs.tone) + ", level " + juce::String (knobs.level));
            Overdrive od (rate, 512);
            od.drive = knobs.drive;
            od.tone = knobs.tone;
            od.level = knobs.level;

            auto guitar = SignalMeasure::guitarAt (rate);
            // Pads with silence or cuts the guitar to 1.5 s at each rate, keeping the existing
            // samples.
            guitar.setSize (1, (int) (1.5 * rate), true);
            const std::vector<float> input (guitar.getReadPointer (0), guitar.getReadPointer (0) + guitar.getNumSamples());
            auto output = od.run (input, 512);
            float* data = output.data();
            const juce::AudioBuffer<float> result (&data, 1, (int) output.size());

            const auto level = SignalMeasure::rmsDecibels (result, 0, result.getNumSamples());
            const auto bands = SignalMeasure::thirdOctaveLevels (result, 0, result.getNumSamples(), rate);

            if (rate == 48000.0)
            {
                referenceLevel = level;
                referenceBands = bands;
                continue;
            }

            // Overall RMS must be within 0.5 dB of the 48000 Hz result.
            EXPECT_NEAR (level, referenceLevel, 0.5);
            const auto loudest = *std::max_element (referenceBands.begin(), referenceBands.end());

            // Only bands within 30 dB of the loudest reference band are compared, each to within 1
            // dB.
            for (size_t b = 0; b < bands.size(); ++b)
                if (referenceBands[b] > loudest - 30.0)
                    EXPECT_NEAR (bands[b], referenceBands[b], 1.0) << SignalMeasure::thirdOctaveCentres()[b] << " Hz";
        }
    }
}

TEST (Overdrive, LevelZeroAndSilenceGiveSilence)
{
    Overdrive od;
    od.drive = 1.0f;
    od.level = 0.0f;
    // Level 0 must give exact zeros, even for a sine of amplitude 2 at full drive.
    od.run (std::vector<float> (2048, 0.0f));   // past the knobs' ramp
    const auto loud = od.run (sine (440.0, 2.0, 44100.0, 4096));
    for (auto sample : loud)
        ASSERT_EQ (sample, 0.0f);

    Overdrive quiet;
    quiet.drive = 1.0f;
    quiet.level = 1.0f;
    // Silence at full drive and level must stay below 1e-18, though it need not be exactly zero.
    for (auto sample : quiet.run (std::vector<float> (4096, 0.0f)))
        ASSERT_LT (std::abs (sample), 1.0e-18f);
}

TEST (Overdrive, OutputNeverExceedsTheFinalClipper)
{
    // Drive 0 with the shelf keeps the most level into the final clipper, which drives it near its limit.
    struct Case { float drive, tone; float atLeast; };
    // atLeast checks that the clipper is actually reached. Drive 0 with tone 1 must come out above
    // 0.25.
    const Case cases[] = { { 1.0f, 0.0f, 0.01f }, { 1.0f, 1.0f, 0.01f }, { 0.0f, 0.5f, 0.01f }, { 0.0f, 1.0f, 0.25f } };

    for (const auto& c : cases)
    {
        Overdrive od;
        od.drive = c.drive;
        od.tone = c.tone;
        od.level = 1.0f;

        auto input = sine (3000.0, 8.0, 44100.0, 8192);
        // Every 97th sample becomes a spike. Because 97 is odd, successive spikes alternate in
        // sign: +20 at index 0, -20 at 97, +20 at 194.
        for (size_t i = 0; i < input.size(); i += 97)
            input[i] = (i % 2 == 0) ? 20.0f : -20.0f;

        float peak = 0.0f;
        for (auto sample : od.run (input))
            peak = std::max (peak, std::abs (sample));

        // No sample may pass 0.33, whatever the drive, tone or spikes.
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
        // Uses 16384 samples at amplitude 0.001 and measures the RMS of the second half only.
        return rmsOfSecondHalf (od.run (sine (frequency, 0.001, 44100.0, 16384)));
    };

    const auto lowDifferenceDb = 20.0 * std::log10 (levelAt (200.0, 1.0f) / levelAt (200.0, 0.0f));
    const auto highDifferenceDb = 20.0 * std::log10 (levelAt (6000.0, 1.0f) / levelAt (6000.0, 0.0f));

    // At 200 Hz the two tone ends differ by under 1.5 dB. At 6000 Hz tone 1 must be more than 15
    // dB louder.
    EXPECT_LT (std::abs (lowDifferenceDb), 1.5);
    EXPECT_GT (highDifferenceDb, 15.0);

    // At 6000 Hz, tone 0.5 must fall strictly between the two ends.
    const auto half = levelAt (6000.0, 0.5f);
    EXPECT_GT (half, levelAt (6000.0, 0.0f));
    EXPECT_LT (half, levelAt (6000.0, 1.0f));
}

// A knob stepped while a sine plays: 50 ms later the pedal sounds as it does with the knob at its
// new value all along (a new drive cross-fades from the old, tone and level glide).
TEST (Overdrive, AKnobStepReachesItsValueWithin50Ms)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    // A 0.5 s sine at 220 Hz, 24000 samples long.
    const auto input = sine (220.0, 0.5, rate, (size_t) rate / 2);
    // Rounds 0.2 s down to a block boundary. 9600 / 256 gives 37 whole blocks, so the step comes
    // at sample 9472.
    const auto at = (size_t) (rate * 0.2) / block * block;

    // Steps each knob in turn through a pointer to member, leaving the other two at 0.5.
    for (const auto knob : { &Overdrive::drive, &Overdrive::tone, &Overdrive::level })
        for (const auto [from, to] : { std::pair { 1.0f, 0.0f }, std::pair { 0.0f, 1.0f }, std::pair { 0.3f, 0.8f } })
        {
            SCOPED_TRACE (juce::String (from) + " to " + juce::String (to));
            // stepped switches its knob at sample at. standing has the new value from the start
            // and is the target.
            Overdrive stepped (rate, block), standing (rate, block);
            stepped.*knob = from;
            standing.*knob = to;

            const auto before = stepped.run ({ input.begin(), input.begin() + (long) at }, block);
            stepped.*knob = to;
            const auto after = stepped.run ({ input.begin() + (long) at, input.end() }, block);
            const auto whole = standing.run (input, block);

            // The first sample after the step must still differ from the target, so the change is
            // not instant.
            EXPECT_NE (after[0], whole[at]);

            // From 2400 samples (50 ms) after the step to the end, each sample must be within 1e-6
            // of the target.
            for (auto n = (size_t) (rate * 0.05); n < after.size(); ++n)
                ASSERT_NEAR (after[n], whole[at + n], 1.0e-6f) << "at " << (double) n / rate * 1000.0 << " ms";
        }
}

TEST (Overdrive, VectorClippersGiveThePlainOnesSamples)
{
    // Hot DIs at drive 0, 0.5 and 1: the clippers' vector form against the one-by-one form (the
    // C library's expf). Where the processor has AVX2 and FMA the library takes its fused form,
    // as the lanes do, and every sample is the same; elsewhere they keep within -100 dB.
    constexpr double rate = 48000.0;
    std::vector<juce::AudioBuffer<float>> inputs { TestSignals::humbuckerDi (rate, -1.0f) };

    for (const auto playing : TestSignals::playings)
        inputs.push_back (TestSignals::playedDi (playing, rate, -1.0f));

    for (const float drive : { 0.0f, 0.5f, 1.0f })
        for (size_t which = 0; which < inputs.size(); ++which)
        {
            SCOPED_TRACE ("drive " + std::to_string (drive) + ", input " + std::to_string (which));
            const auto& input = inputs[which];
            const std::vector<float> samples (input.getReadPointer (0), input.getReadPointer (0) + input.getNumSamples());

            Overdrive vector (rate), plain (rate);
            // Only plain has vector passes turned off; the two pedals are otherwise identical.
            plain.stage.getModel().vectorPasses = false;

            for (auto* pedal : { &vector, &plain })
            {
                pedal->drive = drive;
                pedal->tone = 0.7f;
                pedal->level = 1.0f;
            }

            // Blocks of 100 leave samples over for the one-by-one tails.
            const auto out = vector.run (samples, 100);
            const auto ref = plain.run (samples, 100);
            double error = 0.0, signal = 0.0;
            size_t differing = 0;

            for (size_t i = 0; i < out.size(); ++i)
            {
                error += ((double) out[i] - ref[i]) * ((double) out[i] - ref[i]);
                signal += (double) ref[i] * ref[i];
                // Counts the samples that are not bit-identical.
                differing += out[i] != ref[i] ? 1 : 0;
            }

            ASSERT_GT (signal, 0.0);
            // The error must be more than 100 dB below the signal on every machine.
            EXPECT_LT (10.0 * std::log10 (std::max (error, 1.0e-30) / signal), -100.0);

            // With AVX2 and FMA, no sample may differ.
            if (TorvoSimd::hasAvx2Fma)
                EXPECT_EQ (differing, 0u);
        }
}
