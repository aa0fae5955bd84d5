// The whole chain sounds the same at every device rate: each amp model's presets through the
// processor at 44100 to 192000 Hz, compared with 48000 Hz on a guitar signal, with the amp model
// and the noise gate in the path, the overdrive on and off. The delay and the reverb are off:
// they have tests of their own.
#include "TorvoAudioProcessor.h"

#include "SignalMeasure.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    constexpr int blockSize = 512;
    const std::vector<double> rates { 48000.0, 44100.0, 88200.0, 96000.0, 192000.0 };   // the reference first
    constexpr double signalSeconds = 1.0;   // the E major chord
    constexpr double toneTolerance = 0.75;

    // The overdrive shapes what reaches the amp model's tone bands: both ways.
    struct Pedals
    {
        const char* name;
        float overdrive;
    };

    const Pedals pedalSettings[] { { "overdrive on", 1.0f }, { "overdrive off", 0.0f } };

    struct Measurement
    {
        double level = 0;
        std::vector<double> bands;
    };

    // Silent blocks until every stage has settled: responses load on their own threads.
    void settle (TorvoAudioProcessor& processor)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000.0;

        do
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            juce::Thread::sleep (2);
        }
        while (! processor.haveStagesSettled() && juce::Time::getMillisecondCounterHiRes() < deadline);

        ASSERT_TRUE (processor.haveStagesSettled());
    }

    // Silence until the tails of the previous signal have died away.
    void flush (TorvoAudioProcessor& processor, double rate)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int i = 0; i < (int) (0.5 * rate) / blockSize; ++i)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    }

    Measurement measure (TorvoAudioProcessor& processor, double rate)
    {
        auto input = SignalMeasure::guitarAt (rate);
        input.setSize (1, (int) (signalSeconds * rate), true);   // the chords
        juce::AudioBuffer<float> output (1, input.getNumSamples());
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const auto count = juce::jmin (blockSize, input.getNumSamples() - start);
            buffer.setSize (2, count, false, false, true);
            buffer.copyFrom (0, 0, input, 0, start, count);
            buffer.copyFrom (1, 0, input, 0, start, count);
            processor.processBlock (buffer, midi);
            output.copyFrom (0, start, buffer, 0, 0, count);
        }

        return { SignalMeasure::rmsDecibels (output, 0, output.getNumSamples()),
                 SignalMeasure::thirdOctaveLevels (output, 0, output.getNumSamples(), rate) };
    }

    void set (TorvoAudioProcessor& processor, const char* id, float value)
    {
        if (auto* parameter = processor.getValueTreeState().getParameter (id))
            parameter->setValueNotifyingHost (value);
    }
}

TEST (SampleRateChain, EveryPresetHasTheSameLevelAndToneAtEveryRate)
{
    std::map<juce::String, Measurement> reference;
    // TORVO_RATE_REPORT=1 prints every preset's differences.
    const auto report = juce::SystemStats::getEnvironmentVariable ("TORVO_RATE_REPORT", {}).isNotEmpty();

    for (auto rate : rates)
    {
        TorvoAudioProcessor processor;
        auto& selection = processor.getAmpCollection();
        ASSERT_FALSE (selection.amps.empty());

        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);

        for (size_t model = 0; model < selection.amps.size(); ++model)
        {
            selection.currentAmpIndex = (int) model;
            processor.soundSettingsChanged (true);
            const auto settings = processor.getCurrentSoundSettings();

            for (size_t preset = 0; preset < settings->presets.size(); ++preset)
            {
                settings->currentPreset = (int) preset;
                processor.applyCurrentPreset();

                // The pedals in the path, the noise gate as the preset has it.
                set (processor, "fx", 0.0f);
                set (processor, "effects_dly_on", 0.0f);
                set (processor, "effects_reverb_on", 0.0f);
                settle (processor);

                for (const auto& pedals : pedalSettings)
                {
                    set (processor, "effects_od_on", pedals.overdrive);
                    flush (processor, rate);

                    const auto name = settings->name + " / " + settings->presets[preset]->name + ", " + pedals.name;
                    SCOPED_TRACE (name + ", " + juce::String (rate) + " Hz");
                    const auto result = measure (processor, rate);

                    if (rate == rates.front())
                    {
                        reference[name] = result;
                        continue;
                    }

                    const auto& expected = reference[name];
                    EXPECT_NEAR (result.level, expected.level, 0.5) << "level";

                    const auto loudest = *std::max_element (expected.bands.begin(), expected.bands.end());
                    juce::String line;
                    double worst = 0.0;

                    for (size_t b = 0; b < result.bands.size(); ++b)
                    {
                        const auto difference = result.bands[b] - expected.bands[b];
                        line << juce::String (difference, 1) << " ";

                        if (expected.bands[b] > loudest - 30.0)
                        {
                            worst = std::max (worst, std::abs (difference));
                            EXPECT_NEAR (result.bands[b], expected.bands[b], toneTolerance)
                                << "band " << SignalMeasure::thirdOctaveCentres()[b] << " Hz";
                        }
                    }

                    if (report)
                        std::cout << rate << " " << name << ": level " << juce::String (result.level - expected.level, 2)
                                  << " worst band " << juce::String (worst, 2) << " | " << line << std::endl;
                }
            }
        }
    }
}
