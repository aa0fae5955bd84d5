// A host automates the built VST3 and LV2 while a steady sine plays: a knob stepped across its
// range within one block and a pedal switched on give no click.
#include "HostedPlugin.h"
#include "SignalMeasure.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <map>

using namespace HostedPlugin;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    class HostedClicks : public HostedKelpin {};
}

TEST_P (HostedClicks, AKnobStepAndASwitchToggleDoNotClick)
{
    // Two knobs stepped from minimum to maximum, and one switch turned on.
    const struct { const char* name; float from, to; } changes[] {
        { "Output", 0.0f, 1.0f }, { "Master", 0.0f, 1.0f }, { "OD on", 0.0f, 1.0f },
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        // Each change gets a new plug-in, so no state carries over from the previous one.
        auto plugin = instantiate (rate, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (rate, blockSize);

        std::map<juce::String, juce::AudioProcessorParameter*> byName;

        for (auto* parameter : plugin->getParameters())
            byName[parameter->getName (64)] = parameter;

        ASSERT_EQ (byName.count (change.name), 1u);
        auto* parameter = byName[change.name];
        // The starting value is set before any audio plays.
        parameter->setValue (change.from);

        const auto inputs = plugin->getTotalNumInputChannels();
        juce::AudioBuffer<float> block (juce::jmax (inputs, plugin->getTotalNumOutputChannels()), blockSize);
        juce::AudioBuffer<float> out (1, (int) (rate * 2.0));
        juce::MidiBuffer midi;
        // 48000 / 256 truncates to 187, and 187 * 256 = 47872: the last block boundary before one
        // second, so the change lands on a block start.
        const auto at = (int) rate / blockSize * blockSize;

        for (int position = 0; position + blockSize <= out.getNumSamples(); position += blockSize)
        {
            // The steady sound first: the second edition's responses load in the background.
            if (position == blockSize)
                pumpMessages (300);

            // Applied before this block is processed, so the whole step happens inside one block.
            if (position == at)
                parameter->setValue (change.to);

            block.clear();

            for (int i = 0; i < blockSize; ++i)
                for (int channel = 0; channel < inputs; ++channel)
                    block.setSample (channel, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0
                                                                          * (double) (position + i) / rate));

            plugin->processBlock (block, midi);
            // Only the left output is kept for measuring.
            out.copyFrom (0, position, block, 0, 0, blockSize);
        }

        // The click measured around the change must stay at or below 3 dB.
        EXPECT_LE (SignalMeasure::clickDecibels (out, at, rate, blockSize), 3.0);
        plugin->releaseResources();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedClicks, ::testing::Values (vst3Case(), lv2Case()), formatName);
