// The processor played as the standalone shell plays it, through JUCE's processor player on a
// device, here one that calls back as fast as it can, with and without the processor told it
// runs offline: from a fresh instance, with no wait, it gives what the render tool gives; an amp
// change is silent for exactly 200 ms of audio; a restore of its own state changes nothing.
#include "OfflineRenderCheck.h"
#include "TorvoAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdlib>
#include <functional>

using namespace OfflineRenderCheck;

namespace
{
    // The edition's render tool, from the test's environment.
    juce::String renderTool()
    {
        const auto* tool = std::getenv ("TORVO_RENDER_TOOL");
        return tool != nullptr ? juce::String (tool) : juce::String();
    }

    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    // A device with one input and two outputs, at the rate and block size; the test calls back.
    class FastDevice : public juce::AudioIODevice
    {
    public:
        FastDevice() : juce::AudioIODevice ("Fast", "Test") {}

        juce::StringArray getOutputChannelNames() override           { return { "Left", "Right" }; }
        juce::StringArray getInputChannelNames() override            { return { "Guitar" }; }
        juce::Array<double> getAvailableSampleRates() override       { return { rate }; }
        juce::Array<int> getAvailableBufferSizes() override          { return { blockSize }; }
        int getDefaultBufferSize() override                          { return blockSize; }
        juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
        void close() override                                        {}
        bool isOpen() override                                       { return true; }
        void start (juce::AudioIODeviceCallback*) override           {}
        void stop() override                                         {}
        bool isPlaying() override                                    { return true; }
        juce::String getLastError() override                         { return {}; }
        int getCurrentBufferSizeSamples() override                   { return blockSize; }
        double getCurrentSampleRate() override                       { return rate; }
        int getCurrentBitDepth() override                            { return 32; }
        juce::BigInteger getActiveOutputChannels() const override    { return 3; }
        juce::BigInteger getActiveInputChannels() const override     { return 1; }
        int getOutputLatencyInSamples() override                     { return 0; }
        int getInputLatencyInSamples() override                      { return 0; }
    };

    // A fresh processor in the shell's player, the device started.
    struct Shell
    {
        explicit Shell (bool nonRealtime)
        {
            processor.setNonRealtime (nonRealtime);
            player.setProcessor (&processor);
            player.audioDeviceAboutToStart (&device);
        }

        ~Shell()
        {
            player.audioDeviceStopped();
            player.setProcessor (nullptr);
        }

        // Plays the signal block by block; before the block at `mark` (a multiple of the block
        // size), atMark runs.
        juce::AudioBuffer<float> play (const juce::AudioBuffer<float>& signal, int mark = -1,
                                       const std::function<void()>& atMark = {})
        {
            juce::AudioBuffer<float> in (1, blockSize), block (2, blockSize), out (2, signal.getNumSamples());

            for (int position = 0; position < signal.getNumSamples(); position += blockSize)
            {
                if (position == mark && atMark)
                    atMark();

                const auto size = juce::jmin (blockSize, signal.getNumSamples() - position);
                in.clear();
                in.copyFrom (0, 0, signal, 0, position, size);
                player.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 1, block.getArrayOfWritePointers(), 2,
                                                         blockSize, {});

                for (int channel = 0; channel < 2; ++channel)
                    out.copyFrom (channel, position, block, channel, 0, size);
            }

            return out;
        }

        TorvoAudioProcessor processor;
        FastDevice device;
        juce::AudioProcessorPlayer player;
    };
}

TEST (ShellRender, AFreshProcessorRendersWhatTheRenderToolGivesFromTheFirstBlock)
{
    expectRendersAsTheToolDoes (renderTool(), rate, [] (const juce::AudioBuffer<float>& signal, bool nonRealtime)
    {
        Shell shell (nonRealtime);
        return shell.play (signal);
    });
}

TEST (ShellRender, AnAmpChangeInTheMiddleIsSilentForExactly200MsOfAudio)
{
    // The old model fades out over one prepared block, then the mute starts; the guitar starts
    // with the mute, after a second of silence: without a mute it would sound at once.
    constexpr int changeAt = 48128;   // a block boundary
    constexpr int muteStart = changeAt + blockSize;
    const auto signal = afterSilence (guitar (rate, 1.5), muteStart);
    ASSERT_GT (peak (signal, muteStart, 480), 0.01f);

    for (const auto nonRealtime : { false, true })
    {
        SCOPED_TRACE (speedName (nonRealtime));
        Shell shell (nonRealtime);
        ASSERT_GT (shell.processor.getAmpCollection().amps.size(), 1u);

        // As the top bar changes the amp.
        const auto out = shell.play (signal, changeAt, [&]
        {
            shell.processor.getAmpCollection().currentAmpIndex = 1;
            shell.processor.soundSettingsChanged (false);
        });

        expectSilentFor200Ms (out, muteStart, rate);
    }
}

TEST (ShellRender, RestoringItsOwnStateWhileASinePlaysChangesNoSample)
{
    const auto signal = sine (rate, 2.0, 220.0, 0.25f);

    for (const auto nonRealtime : { false, true })
    {
        SCOPED_TRACE (speedName (nonRealtime));
        Shell plain (nonRealtime), restored (nonRealtime);
        const auto reference = plain.play (signal);
        const auto out = restored.play (signal, 48128, [&]
        {
            juce::MemoryBlock state;
            restored.processor.getStateInformation (state);
            restored.processor.setStateInformation (state.getData(), (int) state.getSize());
        });

        EXPECT_GT (peak (reference, 48128, 9600), 0.01f);
        EXPECT_LT (largestDifferenceDecibels (out, reference), -90.0);
    }
}
