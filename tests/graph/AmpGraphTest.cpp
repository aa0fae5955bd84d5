/*
 * Tests the audio graph the processor builds when prepared: ten stages plus the four graph input
 * and output nodes make fourteen nodes, joined by twelve connections. The stages come from
 * getSoundSettingsNodes in the order it returns them, which differs from the signal order checked
 * through the connections. Each stage is mono in and out, reads its knob's raw value from the
 * tree, and is prepared at the given rate and block size. Preparing again with the same rate and
 * block size keeps the graph; a new rate rebuilds it with new node IDs; blocks give finite output
 * with the cabinet on or off.
 */
#include "TorvoAudioProcessor.h"
#include "stages/AmpIr.h"
#include "stages/AmpProcessor.h"
#include "stages/CabSimIr.h"
#include "stages/EQWithIR.h"
#include "stages/GainProcessor.h"
#include "stages/QX800PreAndPostAmpEq.h"

#include "stages/TorvoAudioProcessorBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>

namespace
{
    using Graph = juce::AudioProcessorGraph;

    void prepare (TorvoAudioProcessor& processor, double rate, int blockSize)
    {
        // The rate and block size are recorded on the processor before prepareToPlay, which builds
        // the graph.
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    std::vector<juce::AudioProcessor*> stagesOf (const TorvoAudioProcessor& processor)
    {
        std::vector<juce::AudioProcessor*> stages;

        for (auto* node : processor.getSoundSettingsNodes())
            stages.push_back (node->getProcessor());

        return stages;
    }

    // Checks one link on a single channel, 0 by default; the MIDI pass-through uses the graph's
    // MIDI channel index.
    bool connected (Graph& graph, Graph::NodeID from, Graph::NodeID to, int channel = 0)
    {
        return graph.isConnected ({ { from, channel }, { to, channel } });
    }
}

TEST (AmpGraph, BuildsTheChainInCreationAndSignalOrder)
{
    TorvoAudioProcessor processor;
    prepare (processor, 48000.0, 256);

    auto& graph = processor.getAmpGraph();
    ASSERT_EQ (graph.getNumNodes(), 14);
    // Eleven audio links along the twelve-node chain below, plus the MIDI link, make twelve.
    EXPECT_EQ (graph.getConnections().size(), 12u);

    const auto stages = stagesOf (processor);
    ASSERT_EQ (stages.size(), 10u);

    // drive gain, amp model, bass, middle, treble, presence, amp response, EQ, cabinet, output gain
    EXPECT_NE (dynamic_cast<GainProcessor*> (stages[0]), nullptr);
    EXPECT_NE (dynamic_cast<AmpProcessor*> (stages[1]), nullptr);
    for (size_t i = 2; i < 6; ++i)
        EXPECT_NE (dynamic_cast<EQWithIR*> (stages[i]), nullptr) << i;
    EXPECT_NE (dynamic_cast<AmpIr*> (stages[6]), nullptr);
    EXPECT_NE (dynamic_cast<QX800PreAndPostAmpEq*> (stages[7]), nullptr);
    EXPECT_NE (dynamic_cast<CabSimIr*> (stages[8]), nullptr);
    EXPECT_NE (dynamic_cast<GainProcessor*> (stages[9]), nullptr);
    // The cabinet node the processor hands out holds stage 8.
    EXPECT_EQ (processor.getCabSimNode()->getProcessor(), stages[8]);

    // Each stage reads its knobs' raw values in the tree.
    const auto raw = [&processor] (const char* id) { return processor.getValueTreeState().getRawParameterValue (id); };
    // getSource is compared as a pointer, so each stage must read the tree's own value, not a
    // copy.
    EXPECT_EQ (dynamic_cast<GainProcessor*> (stages[0])->parameterValue.getSource(), raw ("drive"));
    EXPECT_EQ (dynamic_cast<GainProcessor*> (stages[9])->parameterValue.getSource(), raw ("output"));
    EXPECT_EQ (dynamic_cast<AmpProcessor*> (stages[1])->masterValue.getSource(), raw ("master"));
    EXPECT_EQ (dynamic_cast<AmpProcessor*> (stages[1])->driveValue.getSource(), raw ("drive"));
    EXPECT_EQ (dynamic_cast<QX800PreAndPostAmpEq*> (stages[7])->parameterValue.getSource(), raw ("master"));

    const char* bands[] { "bass", "middle", "trebble", "presence" };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (dynamic_cast<EQWithIR*> (stages[2 + i])->parameterValue.getSource(), raw (bands[i])) << i;

    for (auto* stage : stages)
    {
        EXPECT_EQ (stage->getTotalNumInputChannels(), 1) << typeid (*stage).name();
        EXPECT_EQ (stage->getTotalNumOutputChannels(), 1) << typeid (*stage).name();
        EXPECT_EQ (stage->getSampleRate(), 48000.0);
        EXPECT_EQ (stage->getBlockSize(), 256);
    }

    // Signal order: input, drive, amp, EQ, amp response, bands, cabinet, output gain, output.
    const auto& nodes = graph.getNodes();
    // Returns an empty node ID for a stage that is not in the graph, which then fails the
    // connection checks.
    const auto idOf = [&] (juce::AudioProcessor* stage)
    {
        for (auto* node : nodes)
            if (node->getProcessor() == stage)
                return node->nodeID;

        return Graph::NodeID();
    };

    Graph::NodeID inputId, outputId, midiInId, midiOutId;
    // The four input and output nodes are told apart by type, not by position.
    for (auto* node : nodes)
        if (auto* io = dynamic_cast<Graph::AudioGraphIOProcessor*> (node->getProcessor()))
        {
            switch (io->getType())
            {
                case Graph::AudioGraphIOProcessor::audioInputNode:  inputId = node->nodeID; break;
                case Graph::AudioGraphIOProcessor::audioOutputNode: outputId = node->nodeID; break;
                case Graph::AudioGraphIOProcessor::midiInputNode:   midiInId = node->nodeID; break;
                case Graph::AudioGraphIOProcessor::midiOutputNode:  midiOutId = node->nodeID; break;
                default: break;
            }
        }

    // Signal order differs from list order: stage 7 runs before stage 6, and both before the four
    // bands.
    const Graph::NodeID chain[] { inputId, idOf (stages[0]), idOf (stages[1]), idOf (stages[7]), idOf (stages[6]),
                                  idOf (stages[2]), idOf (stages[3]), idOf (stages[4]), idOf (stages[5]),
                                  idOf (stages[8]), idOf (stages[9]), outputId };

    for (size_t i = 0; i + 1 < std::size (chain); ++i)
        EXPECT_TRUE (connected (graph, chain[i], chain[i + 1])) << "link " << i;

    // MIDI goes straight from the MIDI input to the MIDI output.
    EXPECT_TRUE (connected (graph, midiInId, midiOutId, Graph::midiChannelIndex));
}

TEST (AmpGraph, RebuildsOnlyWhenTheRateOrBlockSizeChanges)
{
    TorvoAudioProcessor processor;
    prepare (processor, 48000.0, 256);
    const auto first = stagesOf (processor);

    std::vector<juce::uint32> firstIds;
    for (auto* node : processor.getAmpGraph().getNodes())
        firstIds.push_back (node->nodeID.uid);

    prepare (processor, 48000.0, 256);
    // Same rate and block size: the same stage objects remain.
    EXPECT_EQ (stagesOf (processor), first);
    EXPECT_EQ (processor.getAmpGraph().getNumNodes(), 14);

    // A new rate rebuilds the graph with the same shape and new stages.
    prepare (processor, 44100.0, 256);
    const auto second = stagesOf (processor);
    ASSERT_EQ (second.size(), 10u);
    EXPECT_EQ (processor.getAmpGraph().getNumNodes(), 14);
    EXPECT_EQ (processor.getAmpGraph().getConnections().size(), 12u);

    // The graph keeps counting: no node ID of the new build was used by the first.
    for (auto* node : processor.getAmpGraph().getNodes())
        EXPECT_GT (node->nodeID.uid, *std::max_element (firstIds.begin(), firstIds.end()));

    for (auto* stage : second)
        EXPECT_EQ (stage->getSampleRate(), 44100.0);
}

TEST (AmpGraph, RunsBlocksWithTheCabinetOnAndOff)
{
    TorvoAudioProcessor processor;
    prepare (processor, 48000.0, 128);

    // Only channel 0 is filled and checked.
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;

    // Fifty blocks in each cabinet state, so the change has settled before the stage is checked.
    for (const auto cabinetOn : { true, false })
    {
        processor.getAmpCollection().cabIrOn = cabinetOn;

        for (int block = 0; block < 50; ++block)
        {
            for (int i = 0; i < 128; ++i)
                buffer.setSample (0, i, 0.3f * std::sin (0.05f * (float) (block * 128 + i)));

            processor.processBlock (buffer, midi);

            for (int i = 0; i < 128; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
        }

        // The stage takes itself out, cross-faded; the node is not bypassed.
        const auto* stage = dynamic_cast<TorvoAudioProcessorBase*> (processor.getCabSimNode()->getProcessor());
        ASSERT_NE (stage, nullptr);
        // With the cabinet off, the stage reports itself out of the path while its node stays in
        // the graph unbypassed.
        EXPECT_EQ (stage->isOutOfPath(), ! cabinetOn);
        EXPECT_FALSE (processor.getCabSimNode()->isBypassed());
    }
}
