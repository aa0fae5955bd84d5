// Every impulse-response stage gives the same level and tone at every device rate: the shipped
// responses through the stages at 44100 to 192000 Hz, compared with 48000 Hz on a guitar signal.
#include "AmpCollection.h"
#include "stages/AmpIr.h"
#include "stages/CabSimIr.h"
#include "stages/EQWithIR.h"
#include "stages/QX800PreAndPostAmpEq.h"

#include "GraphTestSupport.h"
#include "SignalMeasure.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace
{
    constexpr int blockSize = 512;
    // The reference first.
    const std::vector<double> rates { 48000.0, 44100.0, 96000.0, 192000.0 };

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

    // Runs impulses until the output stops changing and differs from the dry impulse: the
    // convolutions build their engines on their own threads and cross-fade into them.
    void waitUntilLoaded (juce::AudioProcessor& stage, double rate)
    {
        const auto length = (int) (0.6 * rate);
        std::vector<float> previous;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

        while (std::chrono::steady_clock::now() < deadline)
        {
            stage.reset();
            auto output = graphtest::impulseOutput (stage, blockSize, length);
            // Until its engine arrives a convolution runs the few samples of its placeholder impulse;
            // every shipped response lasts 20 ms or more.
            const auto last = std::find_if (output.rbegin(), output.rend(), [] (float s) { return s != 0.0f; });
            const auto dry = output.rend() - last < 64;

            if (! dry && ! previous.empty() && graphtest::maxDifference (output, previous) < 1.0e-7f)
                return;

            previous = std::move (output);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        ADD_FAILURE() << "the stage's response did not settle";
    }

    Measurement measure (juce::AudioProcessor& stage, double rate)
    {
        waitUntilLoaded (stage, rate);
        stage.reset();

        // The strummed chords: the whole range of the strings.
        auto signal = SignalMeasure::guitarAt (rate);
        signal.setSize (1, (int) (1.5 * rate), true);
        juce::MidiBuffer midi;

        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 1, start,
                                            juce::jmin (blockSize, signal.getNumSamples() - start));
            stage.processBlock (block, midi);
        }

        return { SignalMeasure::rmsDecibels (signal, 0, signal.getNumSamples()),
                 SignalMeasure::octaveLevels (signal, 0, signal.getNumSamples(), rate) };
    }

    struct StageCase
    {
        const char* name;
        // Makes the stage for an amp model, not yet prepared; `knob` is the band or master value.
        std::function<std::unique_ptr<TorvoAudioProcessorBase> (std::shared_ptr<SoundSettings>, std::atomic<float>&)> make;
        float knob;
    };

    std::unique_ptr<TorvoAudioProcessorBase> band (std::shared_ptr<SoundSettings> settings, std::atomic<float>& knob, int index)
    {
        auto stage = std::make_unique<EQWithIR> (settings, index);
        stage->parameterValue = &knob;
        return stage;
    }

    const std::vector<StageCase> stageCases {
        { "amp response", [] (auto settings, auto&) { return std::make_unique<AmpIr> (settings, settings->ampIr.gain); }, 0.0f },
        { "cabinet", [] (auto settings, auto&) {
              return std::make_unique<CabSimIr> (settings, settings->cabIr.gain, &shipped().selection); }, 0.0f },
        { "bass at 0", [] (auto settings, auto& knob) { return band (settings, knob, 0); }, 0.0f },
        { "middle at 1", [] (auto settings, auto& knob) { return band (settings, knob, 1); }, 1.0f },
        { "treble at 0.25", [] (auto settings, auto& knob) { return band (settings, knob, 2); }, 0.25f },
        { "presence at 1", [] (auto settings, auto& knob) { return band (settings, knob, 3); }, 1.0f },
        { "pre/post-amp EQ at 1", [] (auto settings, auto& knob) {
              auto stage = std::make_unique<QX800PreAndPostAmpEq> (settings);
              stage->parameterValue = &knob;
              return std::unique_ptr<TorvoAudioProcessorBase> (std::move (stage)); }, 1.0f },
    };
}

TEST (SampleRateLevel, EveryImpulseResponseStageSoundsTheSameAtEveryRate)
{
    auto& amps = shipped().selection.amps;
    ASSERT_FALSE (amps.empty());
    ASSERT_FALSE (shipped().selection.factoryIrs.empty());

    struct Instance
    {
        juce::String name;
        std::unique_ptr<std::atomic<float>> knob;
        std::unique_ptr<TorvoAudioProcessorBase> stage;
    };

    std::map<juce::String, Measurement> reference;

    for (auto rate : rates)
    {
        // Every stage of this rate at once, so their responses load side by side.
        std::vector<Instance> instances;

        for (const auto& stageCase : stageCases)
        {
            // Each model has its own responses; the cabinet is the same for all, one model is enough.
            const auto models = juce::String (stageCase.name) == "cabinet" ? 1 : amps.size();

            for (size_t model = 0; model < models; ++model)
            {
                Instance instance { juce::String (stageCase.name) + ", " + amps[model]->name,
                                    std::make_unique<std::atomic<float>> (stageCase.knob), nullptr };
                instance.stage = stageCase.make (amps[model], *instance.knob);
                graphtest::prepareStage (*instance.stage, rate, blockSize);
                instance.stage->setSoundSettings (amps[model]);
                instances.push_back (std::move (instance));
            }
        }

        // The convolutions build their engines on their own threads.
        for (int i = 0; i < 25; ++i)
        {
            for (auto& instance : instances)
                graphtest::runSilence (*instance.stage, blockSize, 1);

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        for (auto& instance : instances)
        {
            SCOPED_TRACE (instance.name + ", " + juce::String (rate) + " Hz");
            const auto result = measure (*instance.stage, rate);

            if (rate == rates.front())
            {
                reference[instance.name] = result;
                continue;
            }

            const auto& expected = reference[instance.name];
            EXPECT_NEAR (result.level, expected.level, 0.5) << "level";

            // Tone: every band that carries the sound. Deep in a cut (more than 20 dB under the
            // loudest band) JUCE's resampling to 48000 Hz folds in a little, which no scalar undoes.
            const auto loudest = *std::max_element (expected.bands.begin(), expected.bands.end());

            for (size_t b = 0; b < result.bands.size(); ++b)
                if (expected.bands[b] > loudest - 20.0)
                    EXPECT_NEAR (result.bands[b], expected.bands[b], 1.5)
                        << "band " << SignalMeasure::octaveCentres()[b] << " Hz";
        }
    }
}
