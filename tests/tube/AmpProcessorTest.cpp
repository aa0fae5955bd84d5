/*
 * Tests AmpProcessor through a Rig, which prepares a processor at a chosen rate and block size and
 * feeds it a phase-continuous sine one block at a time. The Rig's master and drive atomics are
 * read by the processor through parameter readers, so a test changes the knobs just by storing
 * into them. The tests cover the oversampling factor for each base rate, interpolation of the
 * master multiplier, and how a SoundSettings definition lands in the tube model's fields. They
 * also check the fade-out, 200 ms mute and fade-in that follow a change, and harmonics, DC and
 * aliasing, using the spectrum and levelAround helpers. Several tests read internal fields such as
 * tubeAmp and changeState directly.
 */
#include "AmpProcessor.h"
#include "InputFilterClean.h"
#include "InputFilterCrunch.h"
#include "InputFilterHighGain.h"
#include "InputFilterRudovoDiz.h"
#include "TestParameters.h"

#include <juce_dsp/juce_dsp.h>
#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;

    // By default the definition has two preamp stages, with every preamp tube given the same
    // setting. inputType picks the input filter kind: 0 gives InputFilterRudovoDiz, as the cases
    // in DefinitionReachesTheTubeModel show.
    std::shared_ptr<SoundSettings> makeDefinition (int inputType = 0)
    {
        auto s = std::make_shared<SoundSettings>();
        s->inputType = inputType;
        s->amountOfPreampTubes = 2;

        for (auto& t : s->preAmpTubes)
            t = TubeSetting { 334.0, 2700.0, 2.2, 100000.0, 86.0, 0 };

        s->powerAmpTube = TubeSetting { 468.0, 1.0, 0.0, 3400.0, 338.0, 12 };
        return s;
    }

    struct Rig
    {
        // The bus layout and rate are set before prepareToPlay, and the knob readers are attached
        // before it too, so that preparing already sees them.
        explicit Rig (std::shared_ptr<SoundSettings> settings, double rate = 48000.0, int block = 256)
            : amp (std::move (settings)), blockSize (block)
        {
            amp.setPlayConfigDetails (1, 1, rate, block);
            // The readers refer to the master and drive members. Those are declared before amp, so
            // they are constructed before it and destroyed after it.
            amp.masterValue = TestParameters::knob (master);
            amp.driveValue = TestParameters::knob (drive);
            amp.prepareToPlay (rate, block);
        }

        // One block of a sine continuing from the last; returns the output.
        std::vector<float> block (double frequency = 440.0, float amplitude = 0.2f, int n = -1)
        {
            if (n < 0)
                n = blockSize;

            juce::AudioBuffer<float> buffer (1, n);

            // phase keeps counting across calls, so consecutive blocks, even of different sizes,
            // form one unbroken sine at the processor's own rate.
            for (int i = 0; i < n; ++i, ++phase)
                buffer.setSample (0, i, amplitude * (float) std::sin (2.0 * pi * frequency * (double) phase / amp.getSampleRate()));

            juce::MidiBuffer midi;
            amp.processBlock (buffer, midi);
            lastBlockCleared = buffer.hasBeenCleared();
            // The output is the processed buffer in place, copied out for exactly n samples.
            return { buffer.getReadPointer (0), buffer.getReadPointer (0) + n };
        }

        std::vector<float> run (int numBlocks, double frequency = 440.0, float amplitude = 0.2f)
        {
            std::vector<float> out;

            for (int b = 0; b < numBlocks; ++b)
            {
                const auto o = block (frequency, amplitude);
                out.insert (out.end(), o.begin(), o.end());
            }

            return out;
        }

        std::atomic<float> master { 0.5f }, drive { 1.0f };
        AmpProcessor amp;
        int blockSize;
        long long phase = 0;
        bool lastBlockCleared = false;
    };

    bool allZero (const std::vector<float>& v)
    {
        return std::all_of (v.begin(), v.end(), [] (float x) { return x == 0.0f; });
    }

    // Magnitude spectrum (Blackman-Harris window) of the last 2^order samples.
    std::vector<float> spectrum (const std::vector<float>& signal, int order)
    {
        const int n = 1 << order;
        std::vector<float> data ((size_t) (2 * n), 0.0f);
        // Takes the last n samples, so the signal must hold at least 2^order samples. The buffer
        // is 2n long, as the frequency-only transform requires.
        std::copy (signal.end() - n, signal.end(), data.begin());
        juce::dsp::WindowingFunction<float> (n, juce::dsp::WindowingFunction<float>::blackmanHarris, false).multiplyWithWindowingTable (data.data(), (size_t) n);
        // The magnitudes land in the first half of the buffer, and only bins below Nyquist are
        // kept.
        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
        data.resize ((size_t) n / 2);
        return data;
    }

    double levelAround (const std::vector<float>& mag, double bin, int halfWidth = 4)
    {
        double energy = 0.0;

        // Sums squared magnitudes, that is energy, over the bins within halfWidth of the truncated
        // bin, clipped at both ends of the spectrum. Bin 128.0 with the default half-width covers
        // bins 124 to 132.
        for (int k = (int) bin - halfWidth; k <= (int) bin + halfWidth; ++k)
            if (k >= 0 && k < (int) mag.size())
                energy += (double) mag[(size_t) k] * mag[(size_t) k];

        return energy;
    }
}

TEST (AmpProcessor, OversamplingFactorFollowsTheBaseRate)
{
    struct Case { double rate; int factor; };
    // The cases set the rule with a maximum of 4: a factor of 4 up to 48000 Hz, 2 up to 96000 Hz,
    // and 1 above that. The internal rate is the factor times the base rate, for example 44100 × 4
    // = 176400.
    const Case cases[] = { { 44100.0, 4 }, { 48000.0, 4 }, { 48001.0, 2 }, { 88200.0, 2 }, { 96000.0, 2 },
                           { 96001.0, 1 }, { 176400.0, 1 }, { 192000.0, 1 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (AmpProcessor::oversamplingFactorFor (c.rate, 4), c.factor) << c.rate;

        Rig rig (makeDefinition(), c.rate, 64);
        EXPECT_EQ (rig.amp.tubeAmp.factor, c.factor) << c.rate;
        EXPECT_EQ (rig.amp.tubeAmp.sampleRate, (int) c.rate);
        EXPECT_EQ (rig.amp.tubeAmp.rate, c.factor * (int) c.rate);
    }
}

TEST (AmpProcessor, MasterMultiplierInterpolatesThroughTheFivePoints)
{
    // The five points sit at drive 0, 0.25, 0.5, 0.75 and 1, joined by straight lines. Drive 0.625
    // lies halfway between 0.7 and 1.5, which gives 1.1.
    const AmpProcessor::Multipliers m { 0.1f, 0.3f, 0.7f, 1.5f, 3.1f };

    struct Case { float drive; double expected; };
    const Case cases[] = {
        { 0.0f, 0.1 }, { 0.125f, 0.2 }, { 0.25f, 0.3 }, { 0.375f, 0.5 }, { 0.5f, 0.7 },
        { 0.625f, 1.1 }, { 0.75f, 1.5 }, { 0.875f, 2.3 }, { 1.0f, 3.1 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (AmpProcessor::masterMultiplierFor (c.drive, m), c.expected, 1.0e-6) << c.drive;

    // At drive 1 the last point must come back exactly, with no rounding error from the
    // interpolation.
    EXPECT_EQ (AmpProcessor::masterMultiplierFor (1.0f, m), (double) m[4]);

    // Default multipliers: 0 at drive 0, 1 from drive 0.25 on.
    const AmpProcessor::Multipliers defaults { 0.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    EXPECT_EQ (AmpProcessor::masterMultiplierFor (0.0f, defaults), 0.0);
    // Drive 0.1 is 0.4 of the way from 0 to the point at 0.25, so it gives 0.4.
    EXPECT_NEAR (AmpProcessor::masterMultiplierFor (0.1f, defaults), 0.4, 1.0e-6);
    EXPECT_EQ (AmpProcessor::masterMultiplierFor (0.6f, defaults), 1.0);
}

// The knobs move there over a few milliseconds, then hold exactly.
TEST (AmpProcessor, TheMasterGainComesFromTheKnobsAndTheDefinition)
{
    auto settings = makeDefinition();
    // These set the points at drive 0.5 and drive 0.75.
    settings->masterMultiplier050 = 0.6f;
    settings->masterMultiplier075 = 2.0f;
    Rig rig (settings);

    rig.master = 0.8f;
    rig.drive = 0.625f;
    rig.run (4);
    // Four 256-sample blocks, about 21 ms, let the smoothing finish. The expected value is 0.8 ×
    // (0.6 + 0.5 × 1.4) = 1.04, computed in double and rounded through float to match the
    // processor exactly.
    EXPECT_EQ (rig.amp.tubeAmp.masterGain, (double) (float) ((double) 0.8f * ((double) 0.6f + 0.125 * (double) (2.0f - 0.6f) * 4.0)));

    rig.master = 0.0f;
    rig.run (4);
    EXPECT_EQ (rig.amp.tubeAmp.masterGain, 0.0);
}

TEST (AmpProcessor, DefinitionReachesTheTubeModel)
{
    auto settings = makeDefinition (2);
    settings->amountOfPreampTubes = 9;
    settings->preAmpTubes[1].tubeType = 99;
    settings->preAmpTubes[2].rk = 0.0;
    settings->preAmpTubes[3].lowPassFbk = -1.0;
    settings->hornetPresence = 0.5f;
    Rig rig (settings);
    rig.block();

    const auto& amp = rig.amp.tubeAmp;
    // The expectations show how out-of-range inputs are handled: 9 preamp tubes give 4 stages,
    // tube type 99 becomes 23, an rk of 0 becomes 1.0, and a negative lowPassFbk turns feedback
    // off.
    EXPECT_EQ (amp.preampStageCount, 4);
    EXPECT_EQ (amp.preampStages[1].tubeType, 23);
    EXPECT_EQ (amp.preampStages[2].rk, 1.0);
    EXPECT_TRUE (amp.preampStages[3].feedbackOff);
    EXPECT_EQ (amp.powerStageA.tubeType, 12);
    EXPECT_EQ (amp.powerStageB.inputLowPassHz, (double) tubeTables[12]->stageHz);
    EXPECT_EQ (amp.powerStageA.couplingHz, 10);
    EXPECT_EQ (amp.presenceHz, 10720.0);
    // The presence pole is computed for 192000 Hz, that is 48000 × 4, the oversampled rate the
    // filters run at.
    EXPECT_DOUBLE_EQ (amp.presenceFilter.a1, FirstOrderFilter::pole (10720.0, 192000.0));
    EXPECT_FALSE (amp.toneStackOn);
    EXPECT_EQ (amp.mix, 1.0);
    EXPECT_NE (dynamic_cast<InputFilterCrunch*> (amp.inputFilter.get()), nullptr);
    EXPECT_EQ (amp.inputFilter->rate, 192000);

    // Every kind, and everything unknown falls back to the high-pass kind.
    struct Case { int inputType; const std::type_info& kind; };
    const Case cases[] = { { 0, typeid (InputFilterRudovoDiz) }, { 1, typeid (InputFilterClean) },
                           { 2, typeid (InputFilterCrunch) }, { 3, typeid (InputFilterHighGain) },
                           { 4, typeid (InputFilterRudovoDiz) }, { -1, typeid (InputFilterRudovoDiz) } };

    for (const auto& c : cases)
    {
        // Each case swaps in a new definition and processes one block before reading the filter.
        // typeid on the reference yields its dynamic type.
        rig.amp.setSoundSettings (makeDefinition (c.inputType));
        rig.block();
        const InputFilter& filter = *rig.amp.tubeAmp.inputFilter;
        EXPECT_EQ (typeid (filter), c.kind) << c.inputType;
    }
}

TEST (AmpProcessor, PlaysFromTheFirstBlockWhereNothingChangesTheSound)
{
    // A fresh stage sounds at once.
    Rig fresh (makeDefinition());
    // The very first block is already audible, with no fade-in.
    EXPECT_FALSE (allZero (fresh.block()));
    EXPECT_TRUE (fresh.amp.isSettled());

    // The definition it holds handed over again, or an equal one: not a sample changes.
    auto held = makeDefinition();
    // Both rigs share one definition. handed gets the same pointer again at block 3 and an equal
    // new one at block 20. ASSERT_EQ demands bit-identical output, so neither handover may start a
    // fade or a mute.
    Rig untouched (held), handed (held);

    for (int b = 0; b < 60; ++b)
    {
        if (b == 3)
            handed.amp.setSoundSettings (held);
        if (b == 20)
            handed.amp.setSoundSettings (makeDefinition());

        ASSERT_EQ (handed.block(), untouched.block()) << "block " << b;
    }

    // Preparing again, at the same rate or another, plays at once.
    for (const double rate : { 48000.0, 48000.0, 96000.0 })
    {
        // Preparing at 96000 Hz changes the rate, and sound must still come at once.
        handed.amp.setPlayConfigDetails (1, 1, rate, 256);
        handed.amp.prepareToPlay (rate, 256);
        EXPECT_FALSE (allZero (handed.block())) << rate;
        EXPECT_TRUE (handed.amp.isSettled()) << rate;
    }
}

TEST (AmpProcessor, AChangeWhilePlayingFadesOutOverOneBlockMutesExactly200MsOfSamplesThenFadesIn)
{
    struct Case
    {
        double rate;
        int preparedBlock;
        std::vector<int> blocks; // sizes, repeated
    };

    // At 48000 Hz the 9600-sample mute is 37.5 blocks of 256, so it ends inside a block. At 96000
    // Hz it is 19200 samples, exactly 300 blocks of 64. At 44100 Hz it is 8820 samples, crossed by
    // uneven host blocks.
    const Case cases[] = {
        { 48000.0, 256, { 256 } },                     // the mute ends inside a block
        { 96000.0, 64, { 64 } },                       // ... or on a block boundary
        { 44100.0, 512, { 1, 512, 7, 300, 16, 511 } }, // a host's uneven blocks
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string ((int) c.rate) + " Hz, prepared for " + std::to_string (c.preparedBlock));

        // The reference takes the same change and is let out of its mute after the block that
        // ended its fade-out: the mute touches only the output, so from there on it shows what
        // the muted stage holds back.
        Rig muted (makeDefinition(), c.rate, c.preparedBlock);
        Rig reference (makeDefinition(), c.rate, c.preparedBlock);
        const int muteSamples = (int) std::lround (c.rate * 0.2);
        EXPECT_EQ (muted.amp.getMuteSamples(), muteSamples);
        // The length of the fade follows the prepared block size, not the sizes of the blocks
        // actually played.
        EXPECT_EQ (muted.amp.getFadeSamples(), c.preparedBlock);

        std::vector<float> out, ref;
        int changeAt = -1;
        bool released = false;

        // Plays until the output covers two mutes plus four prepared blocks: enough for the
        // fade-out, the mute, the fade-in and a stretch after it.
        for (size_t b = 0; out.size() < (size_t) (2 * muteSamples + 4 * c.preparedBlock); ++b)
        {
            if (b == 5)
            {
                changeAt = (int) out.size();
                muted.amp.setSoundSettings (makeDefinition (3));
                reference.amp.setSoundSettings (makeDefinition (3));
                EXPECT_FALSE (muted.amp.isSettled());
            }

            const int n = c.blocks[b % c.blocks.size()];
            const auto o = muted.block (440.0, 0.2f, n);
            const auto r = reference.block (440.0, 0.2f, n);

            if (! released && reference.amp.changeState.load() == 2)
            {
                reference.amp.changeState = 0;
                released = true;
            }

            out.insert (out.end(), o.begin(), o.end());
            ref.insert (ref.end(), r.begin(), r.end());
        }

        // The old sound falls linearly to 0 over one prepared block from the first sample of the
        // block that took the change, then silence for exactly 200 ms.
        const auto fadeEnd = changeAt + c.preparedBlock;
        // end is the first fade-in sample. At 48000 Hz: changeAt = 5 × 256 = 1280, fadeEnd = 1536,
        // end = 1536 + 9600 = 11136.
        const auto end = (size_t) (fadeEnd + muteSamples);
        EXPECT_FALSE (allZero ({ out.begin(), out.begin() + changeAt }));
        EXPECT_TRUE (std::equal (out.begin(), out.begin() + fadeEnd, ref.begin())) << "the same fade as the reference";
        // The first half of the fade must still carry sound, so the old sound does not simply stop
        // at once.
        EXPECT_GT (*std::max_element (out.begin() + changeAt, out.begin() + changeAt + c.preparedBlock / 2), 1.0e-3f);
        // Silence is checked from the last fade-out sample onwards, because the linear fall
        // already reaches exactly 0 there.
        EXPECT_TRUE (allZero ({ out.begin() + fadeEnd - 1, out.begin() + (long) end }));

        // Then a linear rise from 0 over one prepared block, whatever the blocks are.
        const float step = 1.0f / (float) c.preparedBlock;
        float gain = 0.0f;

        for (size_t k = end; k < end + (size_t) c.preparedBlock; ++k, gain += step)
            ASSERT_NEAR (out[k], ref[k] * gain, 1.0e-6f) << "fade sample " << k - end;

        const auto after = (long) end + c.preparedBlock;
        EXPECT_GT (*std::max_element (ref.begin() + (long) end, ref.begin() + after), 1.0e-3f);
        // After the fade-in the output matches the reference bit for bit.
        EXPECT_TRUE (std::equal (out.begin() + after, out.end(), ref.begin() + after));
        EXPECT_TRUE (muted.amp.isSettled());
    }
}

// The fade before the mute is gentle enough not to click: no more high-frequency energy than
// the steady sound of either model.
TEST (AmpProcessor, TheFadeOutBeforeTheMuteDoesNotClick)
{
    Rig rig (makeDefinition());
    // 188 blocks of 256 samples are about 1.0 s before the change, and 120 blocks about 640 ms
    // after it. This covers the 300 ms before and 600 ms after the change that clickDecibels
    // needs.
    auto out = rig.run (188, 220.0, 0.5f);
    const auto at = (int) out.size();
    rig.amp.setSoundSettings (makeDefinition (3));
    const auto after = rig.run (120, 220.0, 0.5f);
    out.insert (out.end(), after.begin(), after.end());

    juce::AudioBuffer<float> signal (1, (int) out.size());
    signal.copyFrom (0, 0, out.data(), (int) out.size());
    // The fade may rise at most 3 dB above the steady high-frequency peaks.
    EXPECT_LE (SignalMeasure::clickDecibels (signal, at, 48000.0, rig.blockSize), 3.0);
}

TEST (AmpProcessor, ChangeInsideTheMuteRestartsIt)
{
    Rig rig (makeDefinition());
    const int mute = rig.amp.getMuteSamples();
    rig.run (4);

    rig.amp.setSoundSettings (makeDefinition (3));
    auto out = rig.run (20);                     // 20 of the 37.5 blocks of the mute
    rig.amp.setSoundSettings (makeDefinition (1));
    const auto more = rig.run (60);
    out.insert (out.end(), more.begin(), more.end());

    // After the fade-out, silent until 200 ms after the block that took the second change, then
    // the fade-in.
    const auto end = (long) (20 * rig.blockSize + mute);
    // Sample end is included because the fade-in starts at gain 0. The second change brings no new
    // fade-out, since the output is already silent.
    EXPECT_TRUE (allZero ({ out.begin() + rig.amp.getFadeSamples(), out.begin() + end + 1 }));
    EXPECT_FALSE (allZero ({ out.begin() + end, out.begin() + end + rig.blockSize }));
    EXPECT_TRUE (rig.amp.isSettled());
}

TEST (AmpProcessor, BlocksLargerThanTheWorkBufferAreProcessedWhole)
{
    // Both rigs first process the same 20000-sample block, so the compared second blocks start
    // from matching states. small was prepared for 64-sample blocks only.
    Rig small (makeDefinition(), 48000.0, 64);
    Rig reference (makeDefinition(), 48000.0, 20000);
    small.block (440.0, 0.2f, 20000);
    reference.block (440.0, 0.2f, 20000);

    const auto a = small.block (440.0, 0.2f, 20000);
    const auto b = reference.block (440.0, 0.2f, 20000);
    EXPECT_EQ (a, b);
    EXPECT_FALSE (allZero (a));
}

TEST (AmpProcessor, SineShowsGrowingHarmonicsNoDcAndNoAliasing)
{
    const int order = 14;
    const double rate = 48000.0;

    auto measure = [&] (float master, double frequency, float amplitude)
    {
        Rig rig (makeDefinition(), rate, 512);
        rig.master = master;
        // 300 blocks of 512 samples make 153600 samples, of which the last 16384 are analysed.
        return rig.run (300, frequency, amplitude);  // 3.2 s, the last 2^14 samples analysed
    };

    // The push-pull power stage adds odd harmonics that grow with the master gain.
    const double binHz = rate / (1 << order);
    double previousOdd = 0.0, firstOdd = 0.0;

    for (float master : { 0.1f, 0.5f, 1.0f })
    {
        const auto out = measure (master, 375.0, 0.2f);
        const auto mag = spectrum (out, order);
        const double fundamental = levelAround (mag, 375.0 / binHz);
        double odd = 0.0;

        // Sums the odd harmonics from the 3rd to the 21st, up to 7875 Hz.
        for (int h = 3; h <= 21; h += 2)
            odd += levelAround (mag, h * 375.0 / binHz);

        // The square root turns the energy ratio into an amplitude ratio of all odd harmonics to
        // the fundamental.
        odd = std::sqrt (odd / fundamental);
        // Each master step must raise that ratio by more than 20%, and master 1.0 must exceed
        // three times the ratio at master 0.1.
        EXPECT_GT (odd, previousOdd * 1.2) << master;
        previousOdd = odd;
        firstOdd = firstOdd > 0.0 ? firstOdd : odd;

        // No DC once the coupling filters have settled.
        double mean = 0.0, energy = 0.0;

        for (size_t i = out.size() - 48000; i < out.size(); ++i)
        {
            mean += out[i];
            energy += (double) out[i] * out[i];
        }

        // Over the last second, the mean must stay below 0.1% of the RMS.
        EXPECT_LT (std::abs (mean / 48000.0), 1.0e-3 * std::sqrt (energy / 48000.0)) << master;
    }

    EXPECT_GT (previousOdd, 3.0 * firstOdd);

    // A 3 kHz sine at 48 kHz and factor 4: every bin away from a harmonic stays 60 dB below the fundamental.
    const auto out = measure (1.0f, 3000.0, 0.3f);
    const auto mag = spectrum (out, order);
    const double fundamental = levelAround (mag, 3000.0 / binHz);
    double worst = 0.0;

    for (int k = 8; k < (int) mag.size(); ++k)
    {
        // Bins more than 6 away from a multiple of 3000 Hz count as non-harmonic, which puts them
        // beyond the ±4-bin sum around the fundamental. Bins below 8 are skipped.
        const double nearestHarmonic = std::round (k * binHz / 3000.0) * 3000.0 / binHz;

        if (std::abs (k - nearestHarmonic) > 6)
            worst = std::max (worst, (double) mag[(size_t) k] * mag[(size_t) k]);
    }

    // Compares the worst single non-harmonic bin with the fundamental's energy summed over 9 bins.
    EXPECT_LT (10.0 * std::log10 (worst / fundamental), -60.0);
}
