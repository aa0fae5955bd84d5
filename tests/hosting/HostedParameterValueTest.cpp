// What a host reads of each parameter is what the plug-in uses: after instantiation, after a
// restore and after a program change, in the built VST3 and LV2 through JUCE's own hosting. The
// plug-in's own values are those of its saved state.
#include "HostedPlugin.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

using namespace HostedPlugin;

namespace
{
    class HostedValues : public HostedKelpin
    {
    protected:
        static constexpr int block = 256;

        std::unique_ptr<juce::AudioPluginInstance> prepared()
        {
            auto plugin = instantiate (48000.0, block);

            if (plugin != nullptr)
            {
                plugin->prepareToPlay (48000.0, block);
                settle (*plugin);
            }

            return plugin;
        }

        // A few blocks and messages: an LV2 plug-in tells its host of values in its output
        // events, a VST3 host hears some of them on the message thread.
        void settle (juce::AudioPluginInstance& plugin)
        {
            juce::Random random (1);
            play (plugin, guitarSignal (48000.0, 0.02), block, random);
            pumpMessages (20);
        }

        // The plug-in's own values by display name, normalised: the PARAM elements of the
        // processor state inside what the host saves (VST3: its component's state; LV2: the
        // state string property).
        static std::map<juce::String, float> ownValues (juce::AudioPluginInstance& plugin)
        {
            juce::MemoryBlock saved;
            plugin.getStateInformation (saved);

            juce::MemoryBlock processorState;

            if (auto vst3 = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()))
            {
                if (auto* component = vst3->getChildByName ("IComponent"))
                    processorState.fromBase64Encoding (component->getAllSubText().trim());
            }
            else
            {
                const auto literal = saved.toString().fromFirstOccurrenceOf (":StateString> \"", false, false)
                                                     .upToFirstOccurrenceOf ("\"", false, false);
                processorState.fromBase64Encoding (literal);
            }

            std::map<juce::String, float> values;
            const auto xml = juce::AudioProcessor::getXmlFromBinary (processorState.getData(), (int) processorState.getSize());

            if (xml == nullptr)
                return values;

            for (const auto& entry : kelpinLayout)
                if (auto* param = xml->getChildByAttribute ("id", entry.id))
                    values[entry.name] = (float) param->getDoubleAttribute ("value") / entry.maximum;

            return values;
        }

        // Every parameter the host shows (the wrapper's bypass aside) reads the plug-in's value.
        void expectHostReadsOwnValues (juce::AudioPluginInstance& plugin)
        {
            const auto own = ownValues (plugin);
            ASSERT_EQ (own.size(), kelpinLayout.size()) << "no readable processor state";

            for (auto* parameter : plugin.getParameters())
            {
                const auto name = parameter->getName (64);

                if (name == GetParam().bypassName)
                    continue;

                ASSERT_EQ (own.count (name), 1u) << name;
                EXPECT_NEAR (parameter->getValue(), own.at (name), 1.0e-6f) << name;
            }
        }

        // Values a host may hold that the plug-in rounds: switches between their positions,
        // knobs off the 0.01 grid.
        static void setOffGridValues (juce::AudioPluginInstance& plugin, float shift)
        {
            auto index = 0;

            for (auto* parameter : plugin.getParameters())
            {
                if (parameter->getName (64) == GetParam().bypassName)
                    continue;

                const auto value = parameter->getNumSteps() == 2 ? (index % 2 == 0 ? 0.156908f : 0.843f)
                                                                 : 0.1037f + 0.0311f * (float) index + shift;
                parameter->setValue (value - std::floor (value));
                ++index;
            }
        }
    };
}

TEST_P (HostedValues, AfterInstantiationTheHostReadsThePresetsValues)
{
    auto plugin = prepared();
    ASSERT_NE (plugin, nullptr);
    expectHostReadsOwnValues (*plugin);

    // The first preset moves values away from the declared defaults, so this says something.
    auto away = 0;
    for (const auto& entry : kelpinLayout)
        away += std::abs (ownValues (*plugin)[entry.name] - entry.defaultValue) > 1.0e-6f ? 1 : 0;
    EXPECT_GT (away, 5);
}

TEST_P (HostedValues, AfterARestoreTheHostReadsTheRestoredValues)
{
    // A state whose values the host set on the grid.
    juce::MemoryBlock state;
    {
        auto source = prepared();
        ASSERT_NE (source, nullptr);
        setOffGridValues (*source, 0.5f);
        for (auto* parameter : source->getParameters())
            parameter->setValue (std::round (parameter->getValue() * 50.0f) / 50.0f);
        settle (*source);
        source->getStateInformation (state);
    }

    // The host's own values before the restore: taken by the plug-in, or still on their way to it.
    for (const auto processedBefore : { true, false })
    {
        SCOPED_TRACE (processedBefore ? "host values processed before the restore" : "host values not yet processed");
        auto plugin = prepared();
        ASSERT_NE (plugin, nullptr);
        setOffGridValues (*plugin, 0.0f);

        if (processedBefore)
            settle (*plugin);

        plugin->setStateInformation (state.getData(), (int) state.getSize());
        settle (*plugin);
        expectHostReadsOwnValues (*plugin);
    }
}

TEST_P (HostedValues, AfterAProgramChangeTheHostReadsThePluginsValues)
{
    auto plugin = prepared();
    ASSERT_NE (plugin, nullptr);

    // JUCE's VST3 wrapper lists no programs for a plug-in with one; an LV2 host gets it as a preset.
    if (juce::String (GetParam().name) == "VST3")
    {
        EXPECT_EQ (plugin->getNumPrograms(), 0);
        return;
    }

    ASSERT_EQ (plugin->getNumPrograms(), 1);
    EXPECT_TRUE (plugin->getProgramName (0).isNotEmpty());   // the current preset's

    setOffGridValues (*plugin, 0.2f);
    settle (*plugin);
    plugin->setCurrentProgram (0);
    settle (*plugin);
    expectHostReadsOwnValues (*plugin);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedValues, ::testing::Values (vst3Case(), lv2Case()), formatName);
