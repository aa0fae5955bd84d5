// The model stages against their plain double-precision form (ReferenceModels): every amp model
// of the edition the program links, and the overdrive, on a hot guitar signal at several knob
// settings, rates and block sizes. What the engine does to run them faster must stay below
// -80 dB of the signal.
#include "AmpCollection.h"
#include "ReferenceModels.h"
#include "TestSignals.h"
#include "TestParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
    constexpr double maxResidualDecibels = -80.0;

    struct Setting
    {
        float drive, master;
    };

    struct RateCase
    {
        double rate;
        int block;
    };

    const Setting settings[] { { 0.1f, 0.5f }, { 0.5f, 0.8f }, { 1.0f, 1.0f } };
    const RateCase rates[] { { 44100.0, 256 }, { 48000.0, 256 }, { 48000.0, 32 }, { 96000.0, 100 }, { 192000.0, 64 } };

    // Hot pickup-level playing: the humbucker DI signal peaking at -6 dBFS, 1.5 s.
    std::vector<float> guitar (double rate)
    {
        static std::map<int, std::vector<float>> made;
        auto& signal = made[(int) rate];

        if (signal.empty())
        {
            const auto all = TestSignals::humbuckerDi (rate, -6.0f);
            const auto n = std::min (all.getNumSamples(), (int) (1.5 * rate));
            signal.assign (all.getReadPointer (0), all.getReadPointer (0) + n);
        }

        return signal;
    }

    const std::vector<std::shared_ptr<SoundSettings>>& amps()
    {
        static const auto list = []
        {
            AmpCollection collection;
            collection.loadAmps();
            return collection.amps;
        }();
        return list;
    }

    // Residual energy of `out` against `ref` from `start` on, relative to the reference, in dB.
    double residualDecibels (const std::vector<float>& out, const std::vector<float>& ref, size_t start)
    {
        double error = 0.0, signal = 0.0;

        for (size_t i = start; i < ref.size(); ++i)
        {
            const double d = (double) out[i] - (double) ref[i];
            error += d * d;
            signal += (double) ref[i] * (double) ref[i];
        }

        return 10.0 * std::log10 (std::max (error, 1.0e-30) / std::max (signal, 1.0e-30));
    }

    // The signal through the drive gain into the amp stage, block by block; the reference runs
    // the same input. The stage plays from its first block.
    void compareAmp (const std::shared_ptr<SoundSettings>& definition, RateCase rc, Setting knob)
    {
        SCOPED_TRACE (definition->name.toStdString() + " at " + std::to_string ((int) rc.rate) + " Hz, block "
                      + std::to_string (rc.block) + ", drive " + std::to_string (knob.drive) + ", master "
                      + std::to_string (knob.master));

        std::atomic<float> master { knob.master }, drive { knob.drive };
        AmpProcessor amp (definition);
        amp.setPlayConfigDetails (1, 1, rc.rate, rc.block);
        amp.masterValue = TestParameters::knob (master);
        amp.driveValue = TestParameters::knob (drive);
        amp.prepareToPlay (rc.rate, rc.block);

        // An empty block hands the definition to the model before the reference copies it.
        juce::AudioBuffer<float> empty (1, 0);
        juce::MidiBuffer midi;
        amp.processBlock (empty, midi);
        Reference::AmpModel reference (amp, *definition);

        const auto& range = definition->maxMin[SoundSettings::driveRange];
        const auto gain = juce::Decibels::decibelsToGain (knob.drive * (range.max - range.min) + range.min, -100.0f);
        auto input = guitar (rc.rate);

        for (auto& x : input)
            x *= gain;

        auto out = input, ref = input;

        for (size_t start = 0; start < input.size(); start += (size_t) rc.block)
        {
            const auto n = (int) std::min ((size_t) rc.block, input.size() - start);
            float* data = out.data() + start;
            juce::AudioBuffer<float> block (&data, 1, n);
            amp.processBlock (block, midi);
            reference.processBlock (ref.data() + start, n, knob.master, knob.drive);
        }

        EXPECT_LT (residualDecibels (out, ref, 0), maxResidualDecibels);
    }
}

TEST (ModelResidual, EveryAmpModelMatchesItsPlainDoubleForm)
{
    ASSERT_FALSE (amps().empty());

    for (const auto& definition : amps())
        for (const auto& rc : rates)
            for (const auto& knob : settings)
                compareAmp (definition, rc, knob);
}

TEST (ModelResidual, OverdriveMatchesItsPlainDoubleForm)
{
    struct Knobs
    {
        float drive, tone, level;
    };

    for (const auto rc : { RateCase { 44100.0, 256 }, RateCase { 48000.0, 32 }, RateCase { 96000.0, 100 } })
        for (const auto k : { Knobs { 0.0f, 0.5f, 0.5f }, Knobs { 0.6f, 0.2f, 0.8f }, Knobs { 1.0f, 1.0f, 1.0f } })
        {
            SCOPED_TRACE (std::to_string ((int) rc.rate) + " Hz, drive " + std::to_string (k.drive));
            std::atomic<float> drive { k.drive }, tone { k.tone }, level { k.level };
            EffectsODProcessor stage (nullptr);
            stage.driveValue = TestParameters::knob (drive);
            stage.toneValue = TestParameters::knob (tone);
            stage.levelValue = TestParameters::knob (level);
            stage.setPlayConfigDetails (1, 1, rc.rate, rc.block);
            stage.prepareToPlay (rc.rate, rc.block);
            Reference::Overdrive reference (stage.getModel());

            const auto input = guitar (rc.rate);
            auto out = input, ref = input;
            juce::MidiBuffer midi;

            for (size_t start = 0; start < input.size(); start += (size_t) rc.block)
            {
                const auto n = (int) std::min ((size_t) rc.block, input.size() - start);
                float* data = out.data() + start;
                juce::AudioBuffer<float> block (&data, 1, n);
                stage.processBlock (block, midi);
                reference.processBlock (ref.data() + start, n, k.drive, k.tone, k.level);
            }

            EXPECT_LT (residualDecibels (out, ref, 0), maxResidualDecibels);
        }
}
