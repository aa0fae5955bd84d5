/*
 * Tests for the Kelpin processor, covering its public parameter list, its startup banner, the
 * cabinet bypass driven by the "cabSim_type" position, and the layout of the amp graph. Most tests
 * build a processor, load amp definitions with giveAmps, call prepare, then drive blocks through
 * runBlock or processBlock and inspect nodes from getSoundSettingsNodes. The helpers come from
 * KelpinTestSupport and must be called in that order before any audio is processed. Later tests
 * also check stability under concurrent automation and that every amp model in the collection
 * produces sound that changes with the cabinet.
 */
#include "KelpinTestSupport.h"
#include "stages/TorvoAudioProcessorBase.h"
#include "stages/AmpIr.h"
#include "stages/AmpProcessor.h"
#include "stages/CabSimIr.h"
#include "stages/EQWithIR.h"
#include "stages/GainProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <regex>
#include <chrono>
#include <thread>

using namespace KelpinTest;

// Checks the exact host-visible order of the 26 parameters and their IDs, since the index into
// getParameters is what hosts and saved sessions rely on.
TEST (Processor, HasTheSecondEditionsTwentySixParametersInHostOrder)
{
    TorvoAudioProcessor processor;

    struct Expected { const char* id; const char* name; };
    const Expected expected[] {
        { "input", "Input" }, { "fx", "FX" }, { "drive", "Drive" }, { "bass", "Bass" }, { "middle", "Middle" },
        { "trebble", "Trebble" }, { "depth", "Depth" }, { "presence", "Presence" }, { "master", "Master" },
        { "cabSim_type", "Cab Sim" }, { "output", "Output" }, { "effects_od_drive", "OD Drive" },
        { "effects_od_tone", "OD Tone" }, { "effects_od_level", "OD Level" }, { "effects_od_on", "OD on" },
        { "effects_ng_on", "NG on" }, { "leftRightInputSwitch", "Input L/R" }, { "effects_ng_threshold", "NG Threshold" },
        { "effects_dly_on", "Delay On" }, { "effects_dly_time", "Delay Time" }, { "effects_dly_fb", "Delay Feedback" },
        { "effects_dly_mix", "Delay Mix" }, { "effects_reverb_on", "Reverb On" }, { "effects_reverb_time", "Reverb Time" },
        { "effects_reverb_tone", "Reverb Tone" }, { "effects_reverb_mix", "Reverb Mix" },
    };

    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 26);

    // The loop runs over the actual parameter count, so the size assertion above must pass first
    // or expected[i] would read past the table.
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr) << i;
        EXPECT_EQ (ranged->getParameterID(), expected[i].id) << i;
        // getName is asked for up to 64 characters, which is enough for every expected name to
        // come back uncut.
        EXPECT_EQ (ranged->getName (64), expected[i].name) << i;
    }

    // Index 9 is the cabinet position: a float from 0 to 2 in steps of 0.01, starting at 0, so the
    // cabinet is in at load.
    auto* cabinet = dynamic_cast<juce::AudioParameterFloat*> (parameters[9]);
    ASSERT_NE (cabinet, nullptr);
    EXPECT_EQ (cabinet->range.start, 0.0f);
    EXPECT_EQ (cabinet->range.end, 2.0f);
    EXPECT_FLOAT_EQ (cabinet->range.interval, 0.01f);
    EXPECT_EQ (cabinet->get(), 0.0f);

    auto* depth = dynamic_cast<juce::AudioParameterFloat*> (parameters[6]);
    ASSERT_NE (depth, nullptr);
    EXPECT_EQ (depth->range.end, 1.0f);
    // The normalised default of depth converts back to 0.5, the middle of its 0 to 1 range.
    EXPECT_EQ (depth->convertFrom0to1 (parameters[6]->getDefaultValue()), 0.5f);

    // Every slot of a reader is filled in this edition, "bright" is still no parameter.
    for (int slot = 0; slot < numParameterSlots; ++slot)
        EXPECT_TRUE (processor.getParameterReader ((ParameterSlot) slot).hasParameter()) << slot;
    // Asking the value tree state for "bright" must return null, so no hidden parameter exists
    // outside the 26 listed.
    EXPECT_EQ (processor.getValueTreeState().getParameter ("bright"), nullptr);
}

TEST (Processor, NamesItselfAndPrintsItsBanner)
{
    // Stderr is captured only around construction, so the regex has to match the whole banner plus
    // its trailing newline and nothing else.
    testing::internal::CaptureStderr();
    auto processor = std::make_unique<TorvoAudioProcessor>();
    const auto output = testing::internal::GetCapturedStderr();

    EXPECT_EQ (processor->getName(), "Torvo - Kelpin");

    // The regex fixes the text "Torvo v:1.0.2" and accepts any month abbreviation, day, year and
    // clock time, so the test does not depend on when the build was made.
    const std::regex banner (R"(Torvo v:1\.0\.2 - (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] [0-9]{4} - [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\n)");
    EXPECT_TRUE (std::regex_match (output, banner)) << output;
}

// The bypass is read from the cabinet node's processor, cast to TorvoAudioProcessorBase;
// isSwitchedIn false means the cabinet is bypassed.
TEST (Processor, CabinetIsBypassedOnlyAtPositionTwo)
{
    TorvoAudioProcessor processor;
    giveAmps (processor);
    prepare (processor);
    ASSERT_NE (processor.getCabSimNode(), nullptr);

    // Host values in steps of 0.01: 1.99 still has the integer part 1.
    const struct { float value; bool bypassed; } cases[] {
        { 0.0f, false }, { 1.0f, false }, { 1.5f, false }, { 1.99f, false }, { 2.0f, true }, { 0.0f, false },
    };

    // One block after each setPlain is enough for the switch to take effect, and the last case of
    // 0.0 confirms the cabinet comes back in after being bypassed.
    for (const auto& c : cases)
    {
        setPlain (processor, "cabSim_type", c.value);
        runBlock (processor);
        EXPECT_EQ (! dynamic_cast<TorvoAudioProcessorBase*> (processor.getCabSimNode()->getProcessor())->isSwitchedIn(), c.bypassed) << c.value;
    }

    // Raw values no host can set still give a clear answer.
    auto* raw = processor.getValueTreeState().getRawParameterValue ("cabSim_type");
    const struct { float value; bool bypassed; } odd[] {
        { std::nanf (""), false }, { -1.0f, false }, { 2.5f, true }, { 3.0f, false }, { INFINITY, false },
    };

    for (const auto& c : odd)
    {
        // Storing straight into the raw atomic skips range clamping. The expectations follow the
        // integer part: 2.5 counts as position 2 and is bypassed, while 3.0, -1, NaN and infinity
        // all keep the cabinet in.
        raw->store (c.value);
        runBlock (processor);
        EXPECT_EQ (! dynamic_cast<TorvoAudioProcessorBase*> (processor.getCabSimNode()->getProcessor())->isSwitchedIn(), c.bypassed) << c.value;
    }
}

TEST (Processor, CabinetSwitchesOncePerChangeOfPosition)
{
    TorvoAudioProcessor processor;
    giveAmps (processor);
    prepare (processor);

    // Automation sweeping the whole range, with repeats: the bypass follows the position and
    // changes only where the position enters or leaves 2.
    const float sweep[] { 0.0f, 0.5f, 1.0f, 1.99f, 2.0f, 2.0f, 1.99f, 1.98f, 2.0f, 1.0f, 0.0f, 0.0f };
    // Three 64-sample blocks run per value, so any flicker inside a block sequence would add extra
    // flips. Traced through the sweep, the state changes at 1.99→2, 2→1.99, 1.98→2 and 2→1, which
    // gives exactly 4.
    int flips = 0;
    bool last = false;

    for (auto value : sweep)
    {
        setPlain (processor, "cabSim_type", value);

        for (int block = 0; block < 3; ++block)
        {
            runBlock (processor, 64);
            const auto now = ! dynamic_cast<TorvoAudioProcessorBase*> (processor.getCabSimNode()->getProcessor())->isSwitchedIn();
            flips += now != last ? 1 : 0;
            last = now;
        }
    }

    EXPECT_EQ (flips, 4);
    EXPECT_FALSE (last);
}

TEST (Processor, HostChangingThePositionWhileAudioRunsIsSafe)
{
    TorvoAudioProcessor processor;
    giveAmps (processor);
    prepare (processor, 48000.0, 128);

    std::atomic<bool> done { false };
    // The host thread walks i % 201 / 100, covering 0.00 to 2.00 in 0.01 steps about ten times,
    // while the audio loop keeps running until it sets done.
    std::thread host ([&]
    {
        for (int i = 0; i < 2000; ++i)
            setPlain (processor, "cabSim_type", (float) (i % 201) / 100.0f);
        done = true;
    });

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    // A fixed seed of 3 makes the noise, in the range ±0.1 on channel 0, the same on every run.
    juce::Random random (3);
    bool finite = true;

    while (! done)
    {
        for (int s = 0; s < 128; ++s)
            buffer.setSample (0, s, random.nextFloat() * 0.2f - 0.1f);

        processor.processBlock (buffer, midi);

        for (int s = 0; s < 128; ++s)
            finite = finite && std::isfinite (buffer.getSample (0, s));
    }

    host.join();
    EXPECT_TRUE (finite);
}

TEST (AmpGraph, HasFiveToneBandsAndNoPreAndPostAmpEq)
{
    TorvoAudioProcessor processor;
    giveAmps (processor);

    // Distinct gains show which definition entry each band was built from.
    auto amp = processor.getCurrentSoundSettings();
    // Band entry i gets gain 1 + i, so entry 0 has 1 and entry 4 has 5, and each built stage shows
    // which entry it read.
    for (size_t i = 0; i < amp->eqBands.size(); ++i)
        amp->eqBands[i].gain = 1.0f + (float) i;

    prepare (processor);

    auto& graph = processor.getAmpGraph();
    // Of the 14 nodes, 10 are the sound-settings stages checked below. 12 connections are expected
    // in total.
    EXPECT_EQ (graph.getNumNodes(), 14);
    EXPECT_EQ (graph.getConnections().size(), 12u);

    std::vector<juce::AudioProcessor*> stages;
    for (auto* node : processor.getSoundSettingsNodes())
        stages.push_back (node->getProcessor());

    ASSERT_EQ (stages.size(), 10u);
    EXPECT_NE (dynamic_cast<GainProcessor*> (stages[0]), nullptr);
    EXPECT_NE (dynamic_cast<AmpProcessor*> (stages[1]), nullptr);
    EXPECT_NE (dynamic_cast<AmpIr*> (stages[7]), nullptr);
    EXPECT_NE (dynamic_cast<CabSimIr*> (stages[8]), nullptr);
    EXPECT_NE (dynamic_cast<GainProcessor*> (stages[9]), nullptr);
    EXPECT_EQ (processor.getCabSimNode()->getProcessor(), stages[8]);

    // Signal order bass, middle, treble, depth, presence; depth from the fifth entry.
    const struct { const char* knob; float entryGain; } bands[] {
        { "bass", 1.0f }, { "middle", 2.0f }, { "trebble", 3.0f }, { "depth", 5.0f }, { "presence", 4.0f },
    };

    for (size_t i = 0; i < 5; ++i)
    {
        auto* band = dynamic_cast<EQWithIR*> (stages[2 + i]);
        ASSERT_NE (band, nullptr) << i;
        // Each band must share the raw atomic of its knob, compared by pointer identity, so host
        // changes reach the filter without copying.
        EXPECT_EQ (band->parameterValue.getSource(), processor.getValueTreeState().getRawParameterValue (bands[i].knob)) << i;
        EXPECT_EQ (band->getGains().gain, bands[i].entryGain) << i;
    }

    // Input, drive, amp model straight into the amp response, the bands, cabinet, output gain.
    const auto& nodes = processor.getSoundSettingsNodes();
    const auto connected = [&graph] (juce::AudioProcessorGraph::NodeID from, juce::AudioProcessorGraph::NodeID to)
    {
        return graph.isConnected ({ { from, 0 }, { to, 0 } });
    };

    // The amp model at node 1 feeds the amp response at node 7 first, and node 7 then feeds the
    // first band at node 2. So the graph order differs from the node index order.
    EXPECT_TRUE (connected (nodes[1]->nodeID, nodes[7]->nodeID));
    EXPECT_TRUE (connected (nodes[7]->nodeID, nodes[2]->nodeID));
    for (int i = 2; i < 6; ++i)
        EXPECT_TRUE (connected (nodes[i]->nodeID, nodes[i + 1]->nodeID)) << i;
    EXPECT_TRUE (connected (nodes[6]->nodeID, nodes[8]->nodeID));
    EXPECT_TRUE (connected (nodes[8]->nodeID, nodes[9]->nodeID));
}

TEST (AmpGraph, AmpWithFewerBandEntriesGivesDepthTheDefaults)
{
    TorvoAudioProcessor processor;
    giveAmps (processor);
    prepare (processor);

    auto* depth = dynamic_cast<EQWithIR*> (processor.getSoundSettingsNodes()[5]->getProcessor());
    ASSERT_NE (depth, nullptr);
    // With the amps from giveAmps, depth gets a default-constructed EqBandSetting gain, which the
    // test relies on the shorter band list to trigger.
    EXPECT_EQ (depth->getGains().gain, EqBandSetting().gain);

    // A guitar-like signal with depth at both ends stays finite.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (auto value : { 0.0f, 1.0f })
    {
        setPlain (processor, "depth", value);

        for (int block = 0; block < 20; ++block)
        {
            for (int s = 0; s < 256; ++s)
            {
                const auto t = (float) (block * 256 + s) / 48000.0f;
                // The sample time keeps counting across blocks, so the 110 Hz decaying sine stays
                // continuous over 20 blocks, about 0.107 s at 48 kHz.
                buffer.setSample (0, s, 0.3f * std::exp (-3.0f * t) * std::sin (2.0f * juce::MathConstants<float>::pi * 110.0f * t));
            }

            processor.processBlock (buffer, midi);

            for (int s = 0; s < 256; ++s)
                ASSERT_TRUE (std::isfinite (buffer.getSample (0, s)));
        }
    }
}

TEST (Processor, EveryAmpModelPlaysAGuitarNoteWithAndWithoutItsCabinet)
{
    // A plucked low E: decaying harmonics, the way a guitar reaches the input.
    const auto pluck = [] (int index)
    {
        const auto t = (float) index / 48000.0f;
        float sample = 0.0f;
        // Eight harmonics of 82.4 Hz, each weighted 1/h, are scaled by 0.25 and fade with
        // exp(-2t).
        for (int harmonic = 1; harmonic <= 8; ++harmonic)
            sample += std::sin (2.0f * juce::MathConstants<float>::pi * 82.4f * (float) harmonic * t) / (float) harmonic;
        return 0.25f * std::exp (-2.0f * t) * sample;
    };

    const auto play = [&pluck] (TorvoAudioProcessor& processor, float position)
    {
        setPlain (processor, "cabSim_type", position);
        // reset clears state from the previous run, so the with-cabinet and without-cabinet
        // measurements start from the same point.
        processor.reset();

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        double energy = 0.0;
        bool finite = true;

        // Half a second to let the note settle, then measured.
        for (int block = 0; block < 120; ++block)
        {
            for (int s = 0; s < 256; ++s)
                buffer.setSample (0, s, pluck (block * 256 + s));

            processor.processBlock (buffer, midi);

            for (int s = 0; s < 256; ++s)
            {
                finite = finite && std::isfinite (buffer.getSample (0, s)) && std::isfinite (buffer.getSample (1, s));
                // Energy is summed from block 60 onward, which is sample 15360 or 0.32 s, over
                // channel 0 only, while finiteness is checked on both channels.
                if (block >= 60)
                    energy += (double) buffer.getSample (0, s) * buffer.getSample (0, s);
            }
        }

        EXPECT_TRUE (finite) << position;
        return energy;
    };

    // A separate probe processor is used only to count the amps. Each model then gets a fresh
    // processor whose currentAmpIndex is set before applyCurrentPreset and prepare.
    TorvoAudioProcessor probe;
    const auto count = probe.getAmpCollection().amps.size();
    ASSERT_GE (count, 1u);

    for (size_t amp = 0; amp < count; ++amp)
    {
        TorvoAudioProcessor processor;
        processor.getAmpCollection().currentAmpIndex = (int) amp;
        processor.applyCurrentPreset();
        prepare (processor);

        // The amp model is silent for 200 ms of wall time after it takes a definition.
        for (int i = 0; i < 40; ++i)
        {
            runBlock (processor);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        const auto withCabinet = play (processor, 0.0f);
        const auto withoutCabinet = play (processor, 2.0f);
        const auto name = processor.getCurrentSoundSettings()->name;

        EXPECT_GT (withCabinet, 1.0e-6) << name;
        EXPECT_GT (withoutCabinet, 1.0e-6) << name;
        // Besides being non-silent, the two runs must differ by more than 1% of the larger energy,
        // which shows that position 2 really removes the cabinet for every model.
        EXPECT_GT (std::abs (withCabinet - withoutCabinet), 0.01 * std::max (withCabinet, withoutCabinet)) << name;
    }
}
