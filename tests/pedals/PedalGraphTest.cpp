/*
 * Checks the processor's pedal graph after prepareToPlay: six nodes, with the noise gate and
 * overdrive as mono stages chained by three channel-0 connections between the audio input and
 * output, and the MIDI nodes left unconnected. It also checks that the stages read the value tree
 * state's own parameter atomics, and that a rebuild gives the same graph. A signal is run through
 * the graph with each pedal in and out of the path. Each block, the stages' switches must follow
 * their parameters, and their nodes must never be bypassed.
 */
#include "EffectsNGProcessor.h"
#include "EffectsODProcessor.h"
#include "TorvoAudioProcessor.h"

#include "stages/TorvoAudioProcessorBase.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <set>

namespace
{
    using Graph = juce::AudioProcessorGraph;

    // The value goes to setValueNotifyingHost unconverted, so it must already be normalised to
    // 0..1, and the id must name an existing parameter.
    void setParameter (TorvoAudioProcessor& processor, const char* id, float value)
    {
        processor.getValueTreeState().getParameter (id)->setValueNotifyingHost (value);
    }
}

TEST (PedalGraph, HoldsSixNodesAndThreeChannelZeroConnections)
{
    TorvoAudioProcessor processor;
    // The graph is built here; nothing below can be inspected before it.
    processor.prepareToPlay (48000.0, 256);

    auto& graph = processor.getPedalGraph();
    // Six nodes: audio in, audio out, MIDI in and MIDI out (counted below), plus the two pedals.
    ASSERT_EQ (graph.getNumNodes(), 6);

    const auto& pedals = processor.getPedalNodes();
    ASSERT_EQ (pedals.size(), 2);
    // The pedal list is in signal order, gate first.
    EXPECT_EQ (pedals[0], processor.getNoiseGateNode().get());
    EXPECT_EQ (pedals[1], processor.getOverdriveNode().get());

    auto* gate = dynamic_cast<EffectsNGProcessor*> (processor.getNoiseGateNode()->getProcessor());
    auto* overdrive = dynamic_cast<EffectsODProcessor*> (processor.getOverdriveNode()->getProcessor());
    ASSERT_NE (gate, nullptr);
    ASSERT_NE (overdrive, nullptr);
    EXPECT_TRUE (gate->getName().isEmpty());
    EXPECT_EQ (overdrive->getName(), "Effects_OD");

    auto& state = processor.getValueTreeState();
    // These compare addresses, so each stage must hold the state's raw parameter atomic itself.
    EXPECT_EQ (gate->thresholdValue.getSource(), state.getRawParameterValue ("effects_ng_threshold"));
    EXPECT_EQ (overdrive->driveValue.getSource(), state.getRawParameterValue ("effects_od_drive"));
    EXPECT_EQ (overdrive->toneValue.getSource(), state.getRawParameterValue ("effects_od_tone"));
    EXPECT_EQ (overdrive->levelValue.getSource(), state.getRawParameterValue ("effects_od_level"));

    for (auto* stage : { static_cast<juce::AudioProcessor*> (gate), static_cast<juce::AudioProcessor*> (overdrive) })
    {
        // Each pedal is a one-in, one-out stage prepared at the graph's rate.
        EXPECT_EQ (stage->getTotalNumInputChannels(), 1);
        EXPECT_EQ (stage->getTotalNumOutputChannels(), 1);
        EXPECT_EQ (stage->getSampleRate(), 48000.0);
    }

    // Audio in -> gate -> overdrive -> audio out, on channel 0; the MIDI nodes stay unconnected.
    std::set<std::pair<Graph::NodeID, Graph::NodeID>> links;
    // The set collapses repeated node pairs, so the count check after the loop is what catches a
    // doubled connection.
    for (const auto& connection : graph.getConnections())
    {
        EXPECT_EQ (connection.source.channelIndex, 0);
        EXPECT_EQ (connection.destination.channelIndex, 0);
        links.insert ({ connection.source.nodeID, connection.destination.nodeID });
    }

    EXPECT_EQ (graph.getConnections().size(), 3u);

    // Both stay default-constructed if no audio I/O node is found, and the link comparison then
    // fails.
    Graph::NodeID in, out;
    int midiNodes = 0;
    for (auto* node : graph.getNodes())
        if (auto* io = dynamic_cast<Graph::AudioGraphIOProcessor*> (node->getProcessor()))
        {
            if (io->getType() == Graph::AudioGraphIOProcessor::audioInputNode)  in = node->nodeID;
            if (io->getType() == Graph::AudioGraphIOProcessor::audioOutputNode) out = node->nodeID;
            if (io->getType() == Graph::AudioGraphIOProcessor::midiInputNode
                 || io->getType() == Graph::AudioGraphIOProcessor::midiOutputNode) ++midiNodes;
        }

    EXPECT_EQ (midiNodes, 2);
    const auto gateId = processor.getNoiseGateNode()->nodeID;
    const auto overdriveId = processor.getOverdriveNode()->nodeID;
    EXPECT_EQ (links, (std::set<std::pair<Graph::NodeID, Graph::NodeID>> { { in, gateId }, { gateId, overdriveId }, { overdriveId, out } }));

    // A rebuild at a new block size makes the same graph again.
    processor.prepareToPlay (48000.0, 128);
    // prepareToPlay again must replace the nodes and connections rather than add to them.
    EXPECT_EQ (graph.getNumNodes(), 6);
    EXPECT_EQ (graph.getConnections().size(), 3u);
    EXPECT_EQ (processor.getPedalNodes().size(), 2);
}

TEST (PedalGraph, RunsTheSignalThroughBothPedals)
{
    TorvoAudioProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    // A normalised level of 0 silences the overdrive's output when it is in the path.
    setParameter (processor, "effects_od_level", 0.0f);

    auto& graph = processor.getPedalGraph();
    const auto stage = [] (const juce::AudioProcessorGraph::Node::Ptr& node)
    {
        return dynamic_cast<TorvoAudioProcessorBase*> (node->getProcessor());
    };
    // With the gate out of the path, only the overdrive decides what comes out.
    stage (processor.getNoiseGateNode())->setInPath (false);

    // The last of a few blocks: the knobs and the switch have moved by then.
    const auto run = [&]
    {
        float magnitude = 0.0f;

        for (int b = 0; b < 8; ++b)
        {
            juce::AudioBuffer<float> block (1, 256);
            for (int i = 0; i < 256; ++i)
                block.setSample (0, i, 0.25f * std::sin ((float) i * 0.1f));
            juce::MidiBuffer midi;
            // The block goes straight to the graph; the processor's own processBlock does not run
            // here.
            graph.processBlock (block, midi);
            magnitude = block.getMagnitude (0, 0, 256);
        }

        return magnitude;
    };

    stage (processor.getOverdriveNode())->setInPath (true);
    EXPECT_EQ (run(), 0.0f);   // level 0 silences the overdrive

    stage (processor.getOverdriveNode())->setInPath (false);
    EXPECT_NEAR (run(), 0.25f, 0.01f);
}

TEST (PedalGraph, TheStagesHearTheirSwitchesEveryBlock)
{
    TorvoAudioProcessor processor;
    processor.prepareToPlay (44100.0, 128);

    struct Step { float noiseGateOn, overdriveOn, fx; };
    // The steps visit gate and overdrive on and off in several orders, and also toggle fx, so each
    // pedal's switch must depend only on its own parameter.
    const Step steps[] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 1 }, { 0, 0, 1 }, { 1, 1, 1 }, { 0, 0, 0 } };

    for (const auto& step : steps)
    {
        setParameter (processor, "effects_ng_on", step.noiseGateOn);
        setParameter (processor, "effects_od_on", step.overdriveOn);
        setParameter (processor, "fx", step.fx);

        juce::AudioBuffer<float> buffer (2, 128);
        buffer.clear();
        juce::MidiBuffer midi;
        // Parameters reach the stages only through the processor's processBlock, so every step
        // runs one block before checking.
        processor.processBlock (buffer, midi);

        // The stages cross-fade themselves in and out; their nodes are never bypassed.
        const auto switchedIn = [] (const juce::AudioProcessorGraph::Node::Ptr& node)
        {
            return dynamic_cast<TorvoAudioProcessorBase*> (node->getProcessor())->isSwitchedIn();
        };

        // A switch counts as on at a normalised value of 0.5 or more; the step's values are
        // printed on failure.
        EXPECT_EQ (switchedIn (processor.getNoiseGateNode()), step.noiseGateOn >= 0.5f) << step.noiseGateOn << step.overdriveOn << step.fx;
        EXPECT_EQ (switchedIn (processor.getOverdriveNode()), step.overdriveOn >= 0.5f) << step.noiseGateOn << step.overdriveOn << step.fx;
        EXPECT_FALSE (processor.getNoiseGateNode()->isBypassed());
        EXPECT_FALSE (processor.getOverdriveNode()->isBypassed());
    }
}
