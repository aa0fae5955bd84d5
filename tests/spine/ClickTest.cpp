// Fast moves do not click: a knob stepped across its range within one block, a switch toggled,
// a preset or an amp change, each heard on a steady sine, give no more high-frequency energy
// than the steady sound either side.
#include "Edition.h"
#include "TorvoAudioProcessor.h"

#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr double allowedDb = 3.0;

    // A processor playing a 220 Hz sine at -6 dBFS, block by block, into a recording.
    struct SinePlayer
    {
        explicit SinePlayer (bool nonRealtime = false)
        {
            processor.setNonRealtime (nonRealtime);
            processor.setRateAndBufferSizeDetails (rate, blockSize);
            processor.prepareToPlay (rate, blockSize);
        }

        bool has (const char* id) { return processor.getValueTreeState().getParameter (id) != nullptr; }

        void set (const char* id, float value)
        {
            auto* parameter = processor.getValueTreeState().getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        void play (double seconds)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;
            const auto numBlocks = (int) std::ceil (seconds * rate / blockSize);

            for (int b = 0; b < numBlocks; ++b)
            {
                for (int i = 0; i < blockSize; ++i, ++phase)
                    block.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) phase / rate));

                block.copyFrom (1, 0, block, 0, 0, blockSize);
                processor.processBlock (block, midi);
                recorded.insert (recorded.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
            }
        }

        // Plays until the stages settle and the sound is steady, then the change, then enough
        // after it to measure: the click in dB over the steady sound.
        double clickOf (const std::function<void()>& change, double after = 0.0)
        {
            for (int i = 0; i < 400 && ! processor.haveStagesSettled(); ++i)
                play (0.01);

            play (1.0);
            const auto at = (int) recorded.size();
            change();
            play (0.7 + after);

            juce::AudioBuffer<float> signal (1, (int) recorded.size());
            signal.copyFrom (0, 0, recorded.data(), (int) recorded.size());
            return SignalMeasure::clickDecibels (signal, at + (int) std::lround (after * rate), rate, blockSize);
        }

        TorvoAudioProcessor processor;
        std::vector<float> recorded;
        long long phase = 0;
    };

    struct Step
    {
        const char* id;
        float from, to;
        std::vector<const char*> on;   // switches that put the knob in the path
    };

    void expectStepsAreClean (const std::vector<Step>& steps)
    {
        for (const auto& step : steps)
        {
            SinePlayer player;

            if (! player.has (step.id))
                continue;

            SCOPED_TRACE (juce::String (step.id) + " " + juce::String (step.from) + " to " + juce::String (step.to));

            for (auto* id : step.on)
                player.set (id, 1.0f);

            player.set (step.id, step.from);
            EXPECT_LE (player.clickOf ([&] { player.set (step.id, step.to); }), allowedDb);
        }
    }
}

TEST (Clicks, AKnobSteppedAcrossItsRangeWithinOneBlockDoesNotClick)
{
    std::vector<Step> steps;

    const std::vector<std::pair<const char*, std::vector<const char*>>> knobs {
        { "input", {} }, { "drive", {} }, { "master", {} }, { "output", {} },
        { "bass", {} }, { "middle", {} }, { "trebble", {} }, { "depth", {} }, { "presence", {} },
        { "effects_od_drive", { "effects_od_on" } }, { "effects_od_tone", { "effects_od_on" } },
        { "effects_od_level", { "effects_od_on" } },
        { "effects_dly_mix", { "effects_dly_on" } }, { "effects_dly_fb", { "effects_dly_on" } },
    };

    for (const auto& [id, on] : knobs)
    {
        steps.push_back ({ id, 0.0f, 1.0f, on });
        steps.push_back ({ id, 1.0f, 0.0f, on });
    }

    // A band at its middle runs no convolution: leaving it brings its response back.
    for (auto* id : { "bass", "middle", "trebble", "depth", "presence" })
    {
        steps.push_back ({ id, 0.5f, 1.0f, {} });
        steps.push_back ({ id, 0.5f, 0.0f, {} });
    }

    // A small flick.
    steps.push_back ({ "output", 0.45f, 0.55f, {} });
    steps.push_back ({ "master", 0.45f, 0.55f, {} });

    expectStepsAreClean (steps);
}

TEST (Clicks, ASwitchThatTakesAStageInOrOutCrossFades)
{
    std::vector<Step> steps;

    for (const auto& [id, on] : std::vector<std::pair<const char*, std::vector<const char*>>> {
             { "effects_od_on", {} }, { "effects_ng_on", {} }, { "effects_reverb_on", {} },
             { "effects_dly_on", {} }, { "fx", { "effects_od_on", "effects_dly_on", "effects_reverb_on" } } })
    {
        steps.push_back ({ id, 0.0f, 1.0f, on });
        steps.push_back ({ id, 1.0f, 0.0f, on });
    }

    // The second edition's cabinet switch: no cabinet and back.
    steps.push_back ({ "cabSim_type", 0.0f, 2.0f, {} });
    steps.push_back ({ "cabSim_type", 2.0f, 0.0f, {} });
    steps.push_back ({ "cabSim_type", 0.0f, 1.0f, {} });
    steps.push_back ({ "cabSim_type", 1.0f, 0.0f, {} });

    expectStepsAreClean (steps);
}

TEST (Clicks, TheCabinetOnOffChoiceCrossFades)
{
    for (const auto on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        SinePlayer player;
        player.processor.getAmpCollection().cabIrOn = ! on;
        EXPECT_LE (player.clickOf ([&] { player.processor.getAmpCollection().cabIrOn = on; }), allowedDb);
    }
}

TEST (Clicks, APresetChangeDoesNotClick)
{
    SinePlayer probe;
    const auto amp = probe.processor.getCurrentSoundSettings();
    ASSERT_NE (amp, nullptr);
    const auto numPresets = (int) amp->presets.size();

    // Presets that name another cabinet hand its response to the convolution, which cross-fades
    // to it: in real time and offline alike.
    for (const bool nonRealtime : { false, true })
    {
        for (int to = 1; to < numPresets; ++to)
        {
            SCOPED_TRACE ("preset " + juce::String (to) + (nonRealtime ? " offline" : " in real time"));
            SinePlayer player (nonRealtime);
            auto settings = player.processor.getCurrentSoundSettings();
            settings->currentPreset = 0;
            player.processor.applyCurrentPreset();

            EXPECT_LE (player.clickOf ([&]
            {
                settings->currentPreset = to;
                player.processor.applyCurrentPreset();
            }), allowedDb);
        }
    }
}

// Rendered offline, so that the new model's responses are in place during the mute.
TEST (Clicks, AnAmpChangeFadesBackIn)
{
    for (const auto after : { 0.0, (double) (blockSize + (int) (rate * 0.2)) / rate })
    {
        SinePlayer player (true);
        ASSERT_GT (player.processor.getAmpCollection().amps.size(), 1u);

        EXPECT_LE (player.clickOf ([&]
        {
            player.processor.getAmpCollection().currentAmpIndex = 1;
            player.processor.soundSettingsChanged (false);
        }, after), allowedDb);
    }
}

// The output knob is the last gain: 50 ms after its step the sound is the one it gives when it
// stood at its new value all along, sample for sample (rendered offline, so that both have
// their responses from the first block).
TEST (Clicks, AKnobReachesItsNewValueWithin50Ms)
{
    SinePlayer stepped (true), standing (true);
    stepped.set ("output", 0.0f);
    standing.set ("output", 1.0f);

    // Nothing after it that remembers the sound before: no delay, no reverb.
    for (auto* player : { &stepped, &standing })
        player->set ("fx", 1.0f);
    stepped.play (0.5);
    standing.play (0.5);

    const auto at = stepped.recorded.size();
    stepped.set ("output", 1.0f);
    stepped.play (0.1);
    standing.play (0.1);

    const auto from = at + (size_t) (rate * 0.05);
    ASSERT_EQ (stepped.recorded.size(), standing.recorded.size());
    EXPECT_NE (stepped.recorded[at], standing.recorded[at]);

    for (auto n = from; n < stepped.recorded.size(); ++n)
        ASSERT_EQ (stepped.recorded[n], standing.recorded[n]) << "at " << (double) (n - at) / rate * 1000.0 << " ms";
}

