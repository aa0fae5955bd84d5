/*
 * Shared helpers for the hosting tests: they locate the built bundles for each format, find the
 * plug-in by product name through JUCE's format scanning, create instances and feed them a mono
 * guitar signal. HostedKelpin::SetUp scans the format's search folder and fills `format` and
 * `description`, which instantiate then relies on, so SetUp must run first. play is the core loop
 * and tracks the output's peak. playUntilAudible repeats it while pumping the message loop, and
 * guitarSignal supplies its input.
 */
#include "HostedPlugin.h"

#include "SignalMeasure.h"
#include "TestSignals.h"

namespace HostedPlugin
{
    const juce::String productName { "Torvo - Kelpin" };

    const std::vector<LayoutEntry> kelpinLayout {
        { "Input", "input", 0.5f, 1.0f }, { "FX", "fx", 0.0f, 1.0f }, { "Drive", "drive", 0.5f, 1.0f },
        { "Bass", "bass", 0.5f, 1.0f }, { "Middle", "middle", 0.5f, 1.0f }, { "Trebble", "trebble", 0.5f, 1.0f },
        { "Depth", "depth", 0.5f, 1.0f }, { "Presence", "presence", 0.5f, 1.0f }, { "Master", "master", 0.5f, 1.0f },
        { "Cab Sim", "cabSim_type", 0.0f, 2.0f }, { "Output", "output", 0.5f, 1.0f },
        { "OD Drive", "effects_od_drive", 0.5f, 1.0f }, { "OD Tone", "effects_od_tone", 0.5f, 1.0f },
        { "OD Level", "effects_od_level", 0.5f, 1.0f }, { "OD on", "effects_od_on", 0.0f, 1.0f },
        { "NG on", "effects_ng_on", 0.0f, 1.0f }, { "Input L/R", "leftRightInputSwitch", 0.0f, 1.0f },
        { "NG Threshold", "effects_ng_threshold", 0.5f, 1.0f }, { "Delay On", "effects_dly_on", 0.0f, 1.0f },
        { "Delay Time", "effects_dly_time", 0.5f, 1.0f }, { "Delay Feedback", "effects_dly_fb", 0.5f, 1.0f },
        { "Delay Mix", "effects_dly_mix", 0.5f, 1.0f }, { "Reverb On", "effects_reverb_on", 0.0f, 1.0f },
        { "Reverb Time", "effects_reverb_time", 0.5f, 1.0f }, { "Reverb Tone", "effects_reverb_tone", 0.5f, 1.0f },
        { "Reverb Mix", "effects_reverb_mix", 0.5f, 1.0f },
    };

    const FormatCase& vst3Case()
    {
        // The search folder is four directory levels above the VST3 binary. The static local is
        // built on the first call, so the returned reference stays valid for the whole run.
        static const FormatCase format { "VST3", juce::File (TORVO_KELPIN_VST3_BINARY).getParentDirectory()
                                                                                    .getParentDirectory()
                                                                                    .getParentDirectory()
                                                                                    .getParentDirectory()
                                                                                    .getFullPathName(), "Bypass", true };
        return format;
    }

    const FormatCase& lv2Case()
    {
        // For LV2 the search folder is only two levels above the binary, and keepsOrder is false.
        static const FormatCase format { "LV2", juce::File (TORVO_KELPIN_LV2_BINARY).getParentDirectory()
                                                                                  .getParentDirectory()
                                                                                  .getFullPathName(), "Bypass", false };
        return format;
    }

    std::unique_ptr<juce::AudioPluginFormat> makeFormat (const juce::String& name)
    {
        // Any name other than "VST3" yields the LV2 format.
        if (name == "VST3")
            return std::make_unique<juce::VST3PluginFormat>();
        return std::make_unique<juce::LV2PluginFormat>();
    }

    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    float play (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& guitar, int maxBlock,
                juce::Random& random, const std::function<void (int)>& beforeBlock)
    {
        const auto inputs = plugin.getTotalNumInputChannels();
        const auto outputs = plugin.getTotalNumOutputChannels();
        // processBlock works in place, so the buffer needs as many channels as the wider side.
        juce::AudioBuffer<float> buffer (juce::jmax (inputs, outputs), maxBlock);
        juce::MidiBuffer midi;
        auto peak = 0.0f;
        auto blockIndex = 0;

        for (int position = 0; position < guitar.getNumSamples(); ++blockIndex)
        {
            int size = 0;
            // The sizes repeat in a cycle of eight blocks: one sample, then maxBlock, then two
            // blocks of 1 to 16 samples, then four of 1 to maxBlock. nextInt (n) returns 0 to n -
            // 1, hence the + 1.
            switch (blockIndex % 8)
            {
                case 0:  size = 1; break;
                case 1:  size = maxBlock; break;
                case 2:
                case 3:  size = 1 + random.nextInt (16); break;
                default: size = 1 + random.nextInt (maxBlock); break;
            }
            // Clamps the last block to what remains. For example, 100 samples left with a drawn
            // size of 512 gives 100.
            size = juce::jmin (size, guitar.getNumSamples() - position);

            // Resizing without reallocation keeps the storage. Clearing leaves output channels
            // that have no input channel silent.
            buffer.setSize (buffer.getNumChannels(), size, false, false, true);
            buffer.clear();
            // The guitar's channel 0 feeds every input channel.
            for (int channel = 0; channel < inputs; ++channel)
                buffer.copyFrom (channel, 0, guitar, 0, position, size);

            if (beforeBlock)
                beforeBlock (blockIndex);
            plugin.processBlock (buffer, midi);

            // Stops at the first non-finite block; the remaining signal is not played.
            if (! SignalMeasure::allFinite (buffer, size))
                return -1.0f;
            for (int channel = 0; channel < outputs; ++channel)
                peak = juce::jmax (peak, buffer.getMagnitude (channel, 0, size));
            position += size;
        }
        return peak;
    }

    float playUntilAudible (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& guitar, int maxBlock,
                            juce::Random& random)
    {
        // The loop ends on a -1 result (non-finite output), on a peak above 0.01, or once 10 s of
        // wall time have passed. Pumping messages between passes lets the plug-in finish any work
        // that goes through the message loop.
        const auto giveUp = juce::Time::getMillisecondCounter() + 10000;
        auto peak = 0.0f;

        while (peak >= 0.0f && peak <= 0.01f && juce::Time::getMillisecondCounter() < giveUp)
        {
            peak = play (plugin, guitar, maxBlock, random);
            pumpMessages (10);
        }
        return peak;
    }

    juce::AudioBuffer<float> guitarSignal (double rate, double seconds)
    {
        auto all = TestSignals::pluckedStrings (rate, -6.0f);
        // The length is clamped to the source. At 48000 Hz, 2 s asks for 96000 samples, or fewer
        // if the source is shorter.
        const auto length = juce::jmin (all.getNumSamples(), (int) (rate * seconds));
        juce::AudioBuffer<float> part (1, length);
        part.copyFrom (0, 0, all, 0, 0, length);
        return part;
    }

    std::string formatName (const ::testing::TestParamInfo<FormatCase>& info)
    {
        // Used as the parameterised test's name suffix, so the names read VST3 and LV2.
        return info.param.name;
    }

    void HostedKelpin::SetUp()
    {
        format = makeFormat (GetParam().name);
        const auto found = format->searchPathsForPlugins (juce::FileSearchPath (GetParam().searchFolder), true, false);

        // If several types match the product name, the last one found wins.
        for (const auto& identifier : found)
        {
            juce::OwnedArray<juce::PluginDescription> types;
            format->findAllTypesForFile (types, identifier);
            for (auto* type : types)
                if (type->name == productName)
                    description = *type;
        }
        // An assertion failure in SetUp ends the test before its body runs.
        ASSERT_EQ (description.name, productName) << "not found in " << GetParam().searchFolder;
    }

    std::unique_ptr<juce::AudioPluginInstance> HostedKelpin::instantiate (double rate, int block)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, rate, block, error);
        // EXPECT rather than ASSERT, so a failed creation returns nullptr and each caller checks
        // it.
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }
}
