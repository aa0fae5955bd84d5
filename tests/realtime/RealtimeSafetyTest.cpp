// Runs the processor on an audio thread with every stage and effect on while the message thread
// switches amps, presets, cabinets and parameters; processBlock must not allocate, free, or take
// a lock.
#include "AudioThreadWatch.h"
#include "TorvoAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <thread>

namespace
{
    // Takes a value in the parameter's own range and converts it to 0..1. ASSERT_NE in a void
    // function returns early and leaves the parameter unchanged.
    void setParameter (TorvoAudioProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Runs this thread's message loop, so asynchronous updates posted by the processor take place.
    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    struct Setup
    {
        double rate;
        int block;
    };

    class RealtimeSafety : public ::testing::TestWithParam<Setup> {};
}

TEST_P (RealtimeSafety, ProcessBlockNeitherAllocatesNorSharesLocks)
{
    // Each instantiation below supplies its own rate and block size.
    const auto [rate, blockSize] = GetParam();

    TorvoAudioProcessor processor;
    // All four effects are switched on so every stage runs in processBlock.
    for (auto* id : { "effects_ng_on", "effects_od_on", "effects_dly_on", "effects_reverb_on" })
        setParameter (processor, id, 1.0f);
    setParameter (processor, "master", 0.8f);

    // Rate and buffer size are set before prepareToPlay, as a host would do.
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    std::atomic<bool> running { true };
    std::atomic<int> blocksDone { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // Declared after the buffer and MIDI buffer, so it is destroyed before they free their
        // memory.
        AudioThreadWatch::ScopedAudioThread mark;
        auto phase = 0.0f;

        while (running.load())
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = 0.3f * std::sin (phase);
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, sample);
                phase = std::fmod (phase + 0.05f, juce::MathConstants<float>::twoPi);
            }

            processor.processBlock (buffer, midi);
            ++blocksDone;
            // A 500 µs pause between blocks leaves time for the message thread's changes.
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    // Warm-up: responses load in the background and the amp stage fades in.
    pumpMessages (1000);
    // Measuring starts only after the one-second warm-up.
    AudioThreadWatch::startMeasuring();

    auto& selection = processor.getAmpCollection();
    juce::Random random (42);
    // The loop runs for three seconds of wall-clock time rather than a fixed number of steps.
    const auto end = juce::Time::getMillisecondCounter() + 3000;

    for (int step = 0; juce::Time::getMillisecondCounter() < end; ++step)
    {
        // The four actions rotate: amp, preset, cabinet, then a batch of knob moves.
        switch (step % 4)
        {
            case 0:
                if (! selection.amps.empty())
                {
                    selection.currentAmpIndex = step % (int) selection.amps.size();
                    processor.soundSettingsChanged (false);
                }
                break;

            case 1:
                if (auto settings = processor.getCurrentSoundSettings(); settings != nullptr && ! settings->presets.empty())
                {
                    settings->currentPreset = step % (int) settings->presets.size();
                    processor.applyCurrentPreset();
                }
                break;

            case 2:
                if (! selection.factoryIrs.empty())
                    selection.selectedFactoryIr = step % (int) selection.factoryIrs.size();
                // For case 2, step % 8 is 2 or 6, so the cabinet is switched off on every other
                // pass.
                selection.cabIrOn = (step % 8) != 2;
                processor.updateCabIr();

                // An edition with the cabinet position as a parameter: move it, and hand the
                // amp model on with or without a file of the user's, as its switch does.
                if (processor.getValueTreeState().getParameter ("cabSim_type") != nullptr)
                {
                    // (step / 4) % 3 cycles through positions 0, 1 and 2 on successive passes.
                    setParameter (processor, "cabSim_type", (float) ((step / 4) % 3));
                    setParameter (processor, "depth", random.nextFloat());

                    if (auto settings = processor.getCurrentSoundSettings())
                    {
                        // Position 1 uses the amp's own file as the override; the others use an
                        // empty name.
                        settings->cabIr.overridingIrFileName = (step / 4) % 3 == 1 ? settings->ampIr.irFileName : juce::String();
                        processor.soundSettingsChanged (true);
                    }
                }
                break;

            default:
                // Random values in [0, 1), taken in each parameter's own units and converted by
                // setParameter.
                for (auto* id : { "drive", "bass", "middle", "trebble", "presence", "master", "effects_od_drive",
                                  "effects_ng_threshold", "effects_dly_time", "effects_dly_fb", "effects_reverb_time" })
                    setParameter (processor, id, random.nextFloat());
                break;
        }

        // 20 ms of message handling between steps.
        pumpMessages (20);
    }

    AudioThreadWatch::stopMeasuring();
    running = false;
    audio.join();

    AudioThreadWatch::expectRealtimeSafe (blocksDone.load());
}

// A large block at 48 kHz and a small one at 44.1 kHz.
INSTANTIATE_TEST_SUITE_P (Rates, RealtimeSafety, ::testing::Values (Setup { 48000.0, 256 }, Setup { 44100.0, 32 }));

// A host's first blocks after preparation, as a validator checks them in a fresh process: no
// warm-up first, so nothing made on first use may be made on the audio thread.
TEST (RealtimeSafety, TheFirstBlocksOfAFreshProcessorNeitherAllocateNorShareLocks)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 64;

    TorvoAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    std::atomic<int> blocksDone { 0 };
    // Measuring starts before the audio thread's first block, so first-use work is caught.
    AudioThreadWatch::startMeasuring();

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        AudioThreadWatch::ScopedAudioThread mark;

        // 200 blocks, enough for expectRealtimeSafe's minimum of more than 100.
        for (int block = 0; block < 200; ++block)
        {
            for (int i = 0; i < blockSize; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, 0.3f * std::sin (0.05f * (float) (block * blockSize + i)));

            processor.processBlock (buffer, midi);
            ++blocksDone;
        }
    });

    // Join first, so all 200 blocks fall inside the measured span.
    audio.join();
    AudioThreadWatch::stopMeasuring();
    AudioThreadWatch::expectRealtimeSafe (blocksDone.load());
}
