// Every impulse-response stage gives the same level and tone at every device rate: the shipped
// responses through the stages at 44100 to 192000 Hz, compared with 48000 Hz on a guitar signal.
#include "AmpCollection.h"
#include "Edition.h"
#include "stages/AmpIr.h"
#include "stages/CabSimIr.h"
#include "stages/EQWithIR.h"

#include "GraphTestSupport.h"
#include "SignalMeasure.h"
#include "TestSignals.h"
#include "TestParameters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <thread>

namespace
{
    constexpr int blockSize = 512;
    // The reference first.
    const std::vector<double> rates { 48000.0, 44100.0, 88200.0, 96000.0, 192000.0 };
    // Third-octave bands to 8 kHz, where a resampled response shows first.
    constexpr double toneTolerance = 1.25;

    struct Measurement
    {
        double level = 0;
        std::vector<double> bands;
    };

    struct Loaded
    {
        Loaded()
        {
            selection.loadFactoryIrs();
            selection.loadAmps();
        }

        AmpCollection selection;
    };

    Loaded& shipped()
    {
        static Loaded loaded;
        return loaded;
    }

    // Silent blocks until the stage has taken its responses and cross-faded into them.
    void waitUntilSettled (TorvoAudioProcessorBase& stage)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

        while (! stage.isSettled() && std::chrono::steady_clock::now() < deadline)
        {
            graphtest::runSilence (stage, blockSize, 1);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        EXPECT_TRUE (stage.isSettled()) << "the stage's response did not settle";
    }

    // The strummed chords (the whole range of the strings) through the stage.
    Measurement measure (TorvoAudioProcessorBase& stage, const juce::AudioBuffer<float>& chords, double rate)
    {
        waitUntilSettled (stage);
        stage.reset();

        auto signal = chords;
        juce::MidiBuffer midi;

        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 1, start,
                                            juce::jmin (blockSize, signal.getNumSamples() - start));
            stage.processBlock (block, midi);
        }

        return { SignalMeasure::rmsDecibels (signal, 0, signal.getNumSamples()),
                 SignalMeasure::thirdOctaveLevels (signal, 0, signal.getNumSamples(), rate) };
    }

    struct StageCase
    {
        juce::String name;
        // Makes the stage for an amp model, not yet prepared (none when the edition has no such
        // stage); `knob` is the band or master value.
        std::function<std::unique_ptr<TorvoAudioProcessorBase> (std::shared_ptr<SoundSettings>, std::atomic<float>&)> make;
        float knob;
    };

    // The edition's stages: both responses, every tone band fully turned and half way (where the
    // band blends its response with the dry signal), and the pre/post-amp EQ where there is one.
    std::vector<StageCase> stageCases()
    {
        std::vector<StageCase> cases {
            { "amp response", [] (auto settings, auto&) {
                  return std::make_unique<AmpIr> (settings, settings->ampIr.gain); }, 0.0f },
            { "cabinet", [] (auto settings, auto&) {
                  return std::make_unique<CabSimIr> (settings, settings->cabIr.gain, shipped().selection.chooseCabinet (settings.get())); }, 0.0f },
            { "pre/post-amp EQ at 1", [] (auto settings, auto& knob) {
                  return getEdition().createPreAndPostAmpEq (settings, TestParameters::knob (knob)); }, 1.0f },
        };

        int index = 0;

        for (const auto& band : getEdition().getToneBands())
        {
            const auto name = juce::String (getEdition().getParameterTable().find (band.knob)->id);
            const auto make = [bandIndex = band.bandIndex] (auto settings, auto& knob)
            {
                auto stage = std::make_unique<EQWithIR> (settings, bandIndex);
                stage->parameterValue = TestParameters::knob (knob);
                return std::unique_ptr<TorvoAudioProcessorBase> (std::move (stage));
            };

            // Alternately the cut and the boost response, each fully and blended.
            const auto full = (index++ % 2) == 0 ? 0.0f : 1.0f;
            const auto half = full == 0.0f ? 0.25f : 0.75f;
            cases.push_back ({ name + " at " + juce::String (full), make, full });
            cases.push_back ({ name + " at " + juce::String (half), make, half });
        }

        return cases;
    }
}

TEST (SampleRateLevel, EveryImpulseResponseStageSoundsTheSameAtEveryRate)
{
    const auto& amps = shipped().selection.amps;
    ASSERT_FALSE (amps.empty());

    struct Instance
    {
        juce::String name;
        std::unique_ptr<std::atomic<float>> knob;
        std::unique_ptr<TorvoAudioProcessorBase> stage;
    };

    std::map<juce::String, Measurement> reference;
    // TORVO_RATE_REPORT=1 prints every stage's differences.
    const auto report = juce::SystemStats::getEnvironmentVariable ("TORVO_RATE_REPORT", {}).isNotEmpty();

    for (auto rate : rates)
    {
        // Every stage of this rate at once, so their responses load side by side.
        std::vector<Instance> instances;

        for (const auto& stageCase : stageCases())
        {
            // Each model has its own responses, but the first edition's cabinet is one factory
            // cabinet for all: one model is enough there.
            const auto sharedCabinet = stageCase.name == "cabinet" && ! shipped().selection.factoryIrs.empty();

            for (size_t model = 0; model < (sharedCabinet ? 1 : amps.size()); ++model)
            {
                Instance instance { stageCase.name + ", " + amps[model]->name,
                                    std::make_unique<std::atomic<float>> (stageCase.knob), nullptr };
                instance.stage = stageCase.make (amps[model], *instance.knob);

                if (instance.stage == nullptr)
                    continue;

                graphtest::prepareStage (*instance.stage, rate, blockSize);
                instance.stage->setSoundSettings (amps[model]);
                instances.push_back (std::move (instance));
            }
        }

        auto chords = SignalMeasure::guitarAt (rate);
        chords.setSize (1, (int) (1.5 * rate), true);

        for (auto& instance : instances)
        {
            SCOPED_TRACE (instance.name + ", " + juce::String (rate) + " Hz");
            const auto result = measure (*instance.stage, chords, rate);

            if (rate == rates.front())
            {
                reference[instance.name] = result;
                continue;
            }

            const auto& expected = reference[instance.name];
            EXPECT_NEAR (result.level, expected.level, 0.5) << "level";

            // Tone: every band that carries the sound (within 30 dB of the loudest).
            const auto loudest = *std::max_element (expected.bands.begin(), expected.bands.end());
            double worst = 0.0;

            for (size_t b = 0; b < result.bands.size(); ++b)
            {
                if (expected.bands[b] > loudest - 30.0)
                {
                    worst = std::max (worst, std::abs (result.bands[b] - expected.bands[b]));
                    EXPECT_NEAR (result.bands[b], expected.bands[b], toneTolerance)
                        << "band " << SignalMeasure::thirdOctaveCentres()[b] << " Hz";
                }
            }

            if (report)
                std::cout << rate << " " << instance.name << ": level "
                          << juce::String (result.level - expected.level, 2) << " worst band "
                          << juce::String (worst, 2) << std::endl;
        }
    }
}
