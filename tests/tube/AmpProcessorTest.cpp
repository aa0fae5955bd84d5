#include "ClockedAmp.h"
#include "InputFilterClean.h"
#include "InputFilterCrunch.h"
#include "InputFilterHighGain.h"
#include "InputFilterRudovoDiz.h"

#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;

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
        explicit Rig (std::shared_ptr<SoundSettings> settings, double rate = 48000.0, int block = 256)
            : amp (std::move (settings)), blockSize (block)
        {
            amp.setPlayConfigDetails (1, 1, rate, block);
            amp.masterValue = &master;
            amp.driveValue = &drive;
            amp.prepareToPlay (rate, block);
        }

        // One block of a sine continuing from the last; returns the output.
        std::vector<float> block (double frequency = 440.0, float amplitude = 0.2f, int n = -1)
        {
            if (n < 0)
                n = blockSize;

            juce::AudioBuffer<float> buffer (1, n);

            for (int i = 0; i < n; ++i, ++phase)
                buffer.setSample (0, i, amplitude * (float) std::sin (2.0 * pi * frequency * (double) phase / amp.getSampleRate()));

            juce::MidiBuffer midi;
            amp.processBlock (buffer, midi);
            lastBlockCleared = buffer.hasBeenCleared();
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
        ClockedAmp amp;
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
        std::copy (signal.end() - n, signal.end(), data.begin());
        juce::dsp::WindowingFunction<float> (n, juce::dsp::WindowingFunction<float>::blackmanHarris, false).multiplyWithWindowingTable (data.data(), (size_t) n);
        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
        data.resize ((size_t) n / 2);
        return data;
    }

    double levelAround (const std::vector<float>& mag, double bin, int halfWidth = 4)
    {
        double energy = 0.0;

        for (int k = (int) bin - halfWidth; k <= (int) bin + halfWidth; ++k)
            if (k >= 0 && k < (int) mag.size())
                energy += (double) mag[(size_t) k] * mag[(size_t) k];

        return energy;
    }
}

TEST (AmpProcessor, OversamplingFactorFollowsTheBaseRate)
{
    struct Case { double rate; int factor; };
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
    const AmpProcessor::Multipliers m { 0.1f, 0.3f, 0.7f, 1.5f, 3.1f };

    struct Case { float drive; double expected; };
    const Case cases[] = {
        { 0.0f, 0.1 }, { 0.125f, 0.2 }, { 0.25f, 0.3 }, { 0.375f, 0.5 }, { 0.5f, 0.7 },
        { 0.625f, 1.1 }, { 0.75f, 1.5 }, { 0.875f, 2.3 }, { 1.0f, 3.1 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (AmpProcessor::masterMultiplierFor (c.drive, m), c.expected, 1.0e-6) << c.drive;

    EXPECT_EQ (AmpProcessor::masterMultiplierFor (1.0f, m), (double) m[4]);

    // Default multipliers: 0 at drive 0, 1 from drive 0.25 on.
    const AmpProcessor::Multipliers defaults { 0.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    EXPECT_EQ (AmpProcessor::masterMultiplierFor (0.0f, defaults), 0.0);
    EXPECT_NEAR (AmpProcessor::masterMultiplierFor (0.1f, defaults), 0.4, 1.0e-6);
    EXPECT_EQ (AmpProcessor::masterMultiplierFor (0.6f, defaults), 1.0);
}

TEST (AmpProcessor, EveryBlockTakesTheMasterGainFromTheKnobsAndTheDefinition)
{
    auto settings = makeDefinition();
    settings->masterMultiplier050 = 0.6f;
    settings->masterMultiplier075 = 2.0f;
    Rig rig (settings);

    rig.master = 0.8f;
    rig.drive = 0.625f;
    rig.block();
    EXPECT_EQ (rig.amp.tubeAmp.masterGain, (double) (float) ((double) 0.8f * ((double) 0.6f + 0.125 * (double) (2.0f - 0.6f) * 4.0)));

    rig.master = 0.0f;
    rig.block();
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
    EXPECT_EQ (amp.preampStageCount, 4);
    EXPECT_EQ (amp.preampStages[1].tubeType, 23);
    EXPECT_EQ (amp.preampStages[2].rk, 1.0);
    EXPECT_TRUE (amp.preampStages[3].feedbackOff);
    EXPECT_EQ (amp.powerStageA.tubeType, 12);
    EXPECT_EQ (amp.powerStageB.inputLowPassHz, (double) tubeTables[12]->stageHz);
    EXPECT_EQ (amp.powerStageA.couplingHz, 10);
    EXPECT_EQ (amp.presenceHz, 10720.0);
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
        rig.amp.setSoundSettings (makeDefinition (c.inputType));
        rig.block();
        const InputFilter& filter = *rig.amp.tubeAmp.inputFilter;
        EXPECT_EQ (typeid (filter), c.kind) << c.inputType;
    }
}

TEST (AmpProcessor, AmpChangeGuardMutesFor200MsThenFadesInOverOneBlock)
{
    Rig muted (makeDefinition());
    Rig reference (makeDefinition());  // same signal; its mute ends at once

    auto step = [&] (std::uint32_t mutedNow)
    {
        muted.amp.now = mutedNow;
        reference.amp.now = mutedNow == 1000 ? 1000 : 1000000;
        return std::make_pair (muted.block(), reference.block());
    };

    // Preparing armed the guard: the first block is cleared and starts the mute.
    auto [first, firstRef] = step (1000);
    EXPECT_TRUE (muted.lastBlockCleared);
    EXPECT_TRUE (allZero (first));
    EXPECT_EQ (muted.amp.changeState.load(), 2);
    EXPECT_EQ (muted.amp.muteStartMs.load(), 1000u);

    for (std::uint32_t t : { 1001u, 1100u, 1199u })
        EXPECT_TRUE (allZero (step (t).first)) << t;

    auto [fade, plain] = step (1200);
    EXPECT_EQ (muted.amp.changeState.load(), 0);

    const int n = (int) fade.size();
    EXPECT_EQ (fade[0], 0.0f);
    ASSERT_GT (std::abs (plain.back()), 1.0e-4f);
    EXPECT_NEAR (fade.back(), plain.back() * (float) (n - 1) / (float) n, 1.0e-6f);
    EXPECT_NEAR (fade[(size_t) n / 2], plain[(size_t) n / 2] * 0.5f, 1.0e-6f);

    auto [after, afterRef] = step (1300);
    EXPECT_EQ (after, afterRef);
    EXPECT_FALSE (allZero (after));
}

TEST (AmpProcessor, ChangeInsideTheMuteRestartsIt)
{
    Rig rig (makeDefinition());
    rig.amp.now = 5000;
    rig.block();                            // cleared, mute from 5000
    rig.amp.now = 5150;
    rig.amp.setSoundSettings (makeDefinition (3));
    EXPECT_EQ (rig.amp.changeState.load(), 1);
    EXPECT_TRUE (allZero (rig.block()));    // cleared again, mute now from 5150
    EXPECT_EQ (rig.amp.muteStartMs.load(), 5150u);

    rig.amp.now = 5300;
    EXPECT_TRUE (allZero (rig.block()));    // would have faded in without the restart
    rig.amp.now = 5350;
    EXPECT_FALSE (allZero (rig.block()));
    EXPECT_EQ (rig.amp.changeState.load(), 0);

    // Preparing again at the same rate re-applies the definition and mutes again.
    rig.amp.prepareToPlay (48000.0, 256);
    EXPECT_TRUE (allZero (rig.block()));
    EXPECT_EQ (rig.amp.changeState.load(), 2);
}

TEST (AmpProcessor, MuteSurvivesTheClockWrappingAround)
{
    Rig rig (makeDefinition());
    rig.amp.now = 0xffffff00u;
    rig.block();
    rig.amp.now = 0x00000010u;              // 272 ms later, past the wrap
    EXPECT_FALSE (allZero (rig.block()));

    rig.amp.setSoundSettings (makeDefinition());
    rig.amp.now = 0xffffffa0u;
    rig.block();
    rig.amp.now = 0x00000010u;              // only 112 ms later
    EXPECT_TRUE (allZero (rig.block()));
}

TEST (AmpProcessor, BlocksLargerThanTheWorkBufferAreProcessedWhole)
{
    Rig small (makeDefinition(), 48000.0, 64);
    Rig reference (makeDefinition(), 48000.0, 20000);
    small.amp.now = reference.amp.now = 100000;
    small.block (440.0, 0.2f, 20000);
    reference.block (440.0, 0.2f, 20000);
    small.amp.now = reference.amp.now = 200000;
    small.block (440.0, 0.2f, 20000);
    reference.block (440.0, 0.2f, 20000);
    small.amp.now = reference.amp.now = 300000;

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
        rig.amp.now = 1000;
        rig.block (frequency, amplitude);
        rig.amp.now = 2000;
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

        for (int h = 3; h <= 21; h += 2)
            odd += levelAround (mag, h * 375.0 / binHz);

        odd = std::sqrt (odd / fundamental);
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
        const double nearestHarmonic = std::round (k * binHz / 3000.0) * 3000.0 / binHz;

        if (std::abs (k - nearestHarmonic) > 6)
            worst = std::max (worst, (double) mag[(size_t) k] * mag[(size_t) k]);
    }

    EXPECT_LT (10.0 * std::log10 (worst / fundamental), -60.0);
}
