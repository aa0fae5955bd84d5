// The chain around the amp model sounds the same at every device rate: each amp model's presets
// through the processor at 44100 to 192000 Hz, compared with 48000 Hz on a guitar signal. The amp
// model's node is bypassed and "fx" takes the pedals, the delay and the reverb out: the tube and
// pedal models run oversampled to rates of their own and are measured with the models, the delay
// has its own test.
#include "TorvoAudioProcessor.h"

#include "SignalMeasure.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    constexpr int blockSize = 512;
    const std::vector<double> rates { 48000.0, 44100.0, 96000.0, 192000.0 };   // the reference first

    struct Measurement
    {
        double level = 0;
        std::vector<double> bands;
    };

    // Silent blocks for a while of real time: responses load on their own threads and the amp
    // stage's mute runs on the clock.
    void settle (TorvoAudioProcessor& processor, double rate)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto until = juce::Time::getMillisecondCounterHiRes() + 600.0;

        while (juce::Time::getMillisecondCounterHiRes() < until)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            juce::Thread::sleep (5);
        }

        for (int i = 0; i < (int) (0.5 * rate) / blockSize; ++i)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    }

    Measurement measure (TorvoAudioProcessor& processor, double rate)
    {
        auto input = SignalMeasure::guitarAt (rate);
        input.setSize (1, (int) (2.0 * rate), true);   // the chords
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
                 SignalMeasure::octaveLevels (output, 0, output.getNumSamples(), rate) };
    }
}

TEST (SampleRateChain, EveryPresetHasTheSameLevelAndToneAtEveryRate)
{
    std::map<juce::String, Measurement> reference;

    for (auto rate : rates)
    {
        TorvoAudioProcessor processor;
        auto& selection = processor.getAmpCollection();
        ASSERT_FALSE (selection.amps.empty());

        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);

        // Drive gain, amp model, tone bands, ...: the second stage is the amp model.
        ASSERT_GE (processor.getSoundSettingsNodes().size(), 2);
        processor.getSoundSettingsNodes()[1]->setBypassed (true);

        for (size_t model = 0; model < selection.amps.size(); ++model)
        {
            selection.currentAmpIndex = (int) model;
            processor.soundSettingsChanged (true);
            const auto settings = processor.getCurrentSoundSettings();

            for (size_t preset = 0; preset < settings->presets.size(); ++preset)
            {
                settings->currentPreset = (int) preset;
                processor.applyCurrentPreset();

                auto* fx = processor.getValueTreeState().getParameter ("fx");
                fx->setValueNotifyingHost (1.0f);
                settle (processor, rate);

                const auto name = settings->name + " / " + settings->presets[preset]->name;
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

                for (size_t b = 0; b < result.bands.size(); ++b)
                    if (expected.bands[b] > loudest - 20.0)
                        EXPECT_NEAR (result.bands[b], expected.bands[b], 2.0)
                            << "band " << SignalMeasure::octaveCentres()[b] << " Hz";
            }
        }
    }
}
