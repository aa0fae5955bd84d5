/*
 * Tests that a graph of one-channel stages plays a plain input-to-output chain directly, in
 * connection order, and hands any other shape to JUCE's own rendering. MonoGraph builds the graph
 * the way the processor does: I/O nodes, one-channel AffineStage nodes, connections on channel 0,
 * then enableAllBuses and prepareToPlay. Each AffineStage records the block sizes it is given and
 * how often it was bypassed, so a test can see how and in what order the graph played it.
 * playsChain reports whether the direct path is in use: true only once the stages are prepared,
 * including preparation on the message thread, and false again after release.
 */
#include "stages/TorvoAudioProcessorBase.h"
#include "stages/TorvoMonoAudioGraph.h"
#include "TorvoAudioProcessor.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
    using Node = juce::AudioProcessorGraph::Node;
    using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;

    // Sample rate for the graph and every stage alike.
    constexpr double rate = 48000.0;

    // y = x * scale + offset; the order of several shows in the result. Remembers what it was given.
    struct AffineStage : TorvoAudioProcessorBase
    {
        AffineStage (float s, float o) : TorvoAudioProcessorBase (nullptr), scale (s), offset (o) {}

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            // Sizes are recorded before processing, so a test sees how the graph cut a host block:
            // 150 samples at a prepared size of 64 show up as 64, 64, 22.
            sizes.push_back (buffer.getNumSamples());
            // Only channel 0 is changed, since every stage is set to one channel.
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (0, i, buffer.getSample (0, i) * scale + offset);
        }

        void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            // Counts the call and then defers to the base, which the tests expect to pass the
            // samples through unchanged.
            ++bypassedBlocks;
            TorvoAudioProcessorBase::processBlockBypassed (buffer, midi);
        }

        // Same formula as processBlock, so tests can work out the expected output one sample at a
        // time.
        float apply (float x) const { return x * scale + offset; }

        const float scale, offset;
        std::vector<int> sizes;
        // Accumulates across runs; the bypass test compares the difference before and after each
        // run.
        int bypassedBlocks = 0;
    };

    // A play head with no position, used only to check that the graph passes it on to every stage.
    struct FixedPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return {}; }
    };

    // A graph set up as the processor sets up its own: one channel in and out, every stage given
    // one channel, the chain connected on channel 0 and then the graph prepared.
    struct MonoGraph
    {
        explicit MonoGraph (int blockSize) : blockSize (blockSize)
        {
            graph.setPlayConfigDetails (1, 1, rate, blockSize);
            input = graph.addNode (std::make_unique<IO> (IO::audioInputNode));
            output = graph.addNode (std::make_unique<IO> (IO::audioOutputNode));
            // MIDI nodes are added but left unconnected unless a test connects them itself.
            midiInput = graph.addNode (std::make_unique<IO> (IO::midiInputNode));
            midiOutput = graph.addNode (std::make_unique<IO> (IO::midiOutputNode));
        }

        AffineStage& add (float scale, float offset)
        {
            auto stage = std::make_unique<AffineStage> (scale, offset);
            // The reference is taken before ownership moves to the graph, and stays valid while
            // the graph holds the node.
            auto& added = *stage;
            // One channel in and out; the two-channel case changes this after adding.
            stage->setPlayConfigDetails (1, 1, rate, blockSize);
            // Nodes keep the order they were added in, and chain() indexes into this order.
            nodes.push_back (graph.addNode (std::move (stage)));
            return added;
        }

        void connect (const Node::Ptr& from, const Node::Ptr& to)
        {
            // ASSERT_TRUE in a void helper returns only from this helper on failure; the calling
            // test keeps running.
            ASSERT_TRUE (graph.addConnection ({ { from->nodeID, 0 }, { to->nodeID, 0 } }));
        }

        // Connects the stages in the given order between input and output, then prepares.
        void chain (std::initializer_list<int> order)
        {
            auto previous = input;
            for (auto index : order)
            {
                // Order {2, 0, 1} connects input, node 2, node 0, node 1, then output.
                connect (previous, nodes[(size_t) index]);
                previous = nodes[(size_t) index];
            }
            connect (previous, output);
            // Prepared only after every connection is in place.
            prepare();
        }

        void prepare()
        {
            // Buses are enabled on every node, the I/O nodes included, before the graph is
            // prepared.
            for (auto* node : graph.getNodes())
                node->getProcessor()->enableAllBuses();
            graph.prepareToPlay (rate, blockSize);
        }

        // Runs one block of a ramp and returns it.
        std::vector<float> run (int numSamples, juce::MidiBuffer* midi = nullptr)
        {
            juce::AudioBuffer<float> buffer (1, numSamples);
            // The ramp starts at -0.3 and rises 0.01 per sample, so it passes zero at i = 30 and
            // reaches 0.33 at i = 63.
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (0, i, 0.01f * (float) i - 0.3f);

            juce::MidiBuffer own;
            // With no MIDI buffer given, an empty local one is passed instead.
            graph.processBlock (buffer, midi != nullptr ? *midi : own);
            return { buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples };
        }

        // Must stay the same formula as the ramp written in run().
        static float inputAt (int i) { return 0.01f * (float) i - 0.3f; }

        const int blockSize;
        TorvoMonoAudioGraph graph;
        Node::Ptr input, output, midiInput, midiOutput;
        std::vector<Node::Ptr> nodes;
    };
}

TEST (TorvoMonoAudioGraph, PlaysItsStagesInConnectionOrderAndRunsABypassedNodeBypassed)
{
    MonoGraph mono (64);
    auto& a = mono.add (2.0f, 0.5f);
    auto& b = mono.add (-1.0f, 0.25f);
    auto& c = mono.add (0.5f, -1.0f);
    // Plays c, then a, then b. At i = 0: c gives -0.3 * 0.5 - 1 = -1.15, a gives -1.8, and b gives
    // 2.05.
    mono.chain ({ 2, 0, 1 });   // not the order the nodes were added in

    FixedPlayHead playHead;
    // Set before any run; at the end the test checks that each stage received it.
    mono.graph.setPlayHead (&playHead);

    // Three one-channel stages in one line form a chain, so the direct path must be in use.
    ASSERT_TRUE (mono.graph.playsChain());

    struct Case { bool aBypassed, bBypassed, cBypassed; };
    // Covers no stage bypassed, one bypassed, two bypassed and all three bypassed.
    for (const auto& step : { Case { false, false, false }, Case { true, false, false }, Case { false, true, true }, Case { true, true, true } })
    {
        // Counts accumulate across runs, so a snapshot is taken to compare against.
        const int bypassedBefore[] = { a.bypassedBlocks, b.bypassedBlocks, c.bypassedBlocks };
        mono.nodes[0]->setBypassed (step.aBypassed);
        mono.nodes[1]->setBypassed (step.bBypassed);
        mono.nodes[2]->setBypassed (step.cBypassed);

        const auto out = mono.run (64);

        for (int i = 0; i < 64; ++i)
        {
            auto expected = MonoGraph::inputAt (i);
            // Expected output is built in chain order c, a, b, skipping each bypassed stage.
            expected = step.cBypassed ? expected : c.apply (expected);
            expected = step.aBypassed ? expected : a.apply (expected);
            expected = step.bBypassed ? expected : b.apply (expected);
            // Exact equality requires the chain to apply the same float operations, in the same
            // order, as apply() does here.
            ASSERT_EQ (out[(size_t) i], expected) << i;
        }

        // Each bypassed stage gets exactly one bypassed call per 64-sample run; every other stage
        // gets none.
        EXPECT_EQ (a.bypassedBlocks - bypassedBefore[0], step.aBypassed ? 1 : 0);
        EXPECT_EQ (b.bypassedBlocks - bypassedBefore[1], step.bBypassed ? 1 : 0);
        EXPECT_EQ (c.bypassedBlocks - bypassedBefore[2], step.cBypassed ? 1 : 0);
    }

    for (auto* stage : { &a, &b, &c })
        EXPECT_EQ (stage->getPlayHead(), &playHead);
}

TEST (TorvoMonoAudioGraph, CutsLongerBlocksIntoPiecesOfThePreparedSize)
{
    MonoGraph mono (64);
    auto& a = mono.add (1.0f, 1.0f);
    auto& b = mono.add (3.0f, 0.0f);
    mono.chain ({ 0, 1 });
    ASSERT_TRUE (mono.graph.playsChain());

    struct Case { int numSamples; std::vector<int> pieces; };
    // Covers a partial last piece, an exact fit, a short block, two full pieces, and an empty
    // block that still gives one call of 0 samples.
    const Case cases[] = { { 150, { 64, 64, 22 } }, { 64, { 64 } }, { 10, { 10 } }, { 128, { 64, 64 } }, { 0, { 0 } } };

    for (const auto& step : cases)
    {
        a.sizes.clear();
        b.sizes.clear();
        const auto out = mono.run (step.numSamples);

        EXPECT_EQ (a.sizes, step.pieces) << step.numSamples;
        EXPECT_EQ (b.sizes, step.pieces) << step.numSamples;

        for (int i = 0; i < step.numSamples; ++i)
            ASSERT_EQ (out[(size_t) i], b.apply (a.apply (MonoGraph::inputAt (i)))) << step.numSamples << " at " << i;
    }
}

TEST (TorvoMonoAudioGraph, ABlockTheCallerClearedComesBackWithWhatTheStagesWrote)
{
    MonoGraph mono (32);
    mono.add (1.0f, 0.125f);
    mono.chain ({ 0 });

    juce::AudioBuffer<float> buffer (1, 32);
    buffer.clear();
    // JUCE flags the buffer as cleared, not just zeroed.
    ASSERT_TRUE (buffer.hasBeenCleared());

    juce::MidiBuffer midi;
    mono.graph.processBlock (buffer, midi);

    // The graph has to drop the cleared flag once the stages have written to the buffer.
    EXPECT_FALSE (buffer.hasBeenCleared());
    // Input 0 times 1 plus 0.125 gives 0.125.
    EXPECT_EQ (buffer.getSample (0, 31), 0.125f);

    // A later copy of it keeps the samples.
    juce::AudioBuffer<float> copy (1, 32);
    // JUCE's copyFrom writes silence from a source still flagged as cleared, so this also checks
    // the flag was dropped.
    copy.copyFrom (0, 0, buffer, 0, 0, 32);
    EXPECT_EQ (copy.getSample (0, 0), 0.125f);
}

TEST (TorvoMonoAudioGraph, AnyOtherTopologyPlaysThroughJuceRendering)
{
    // Two stages side by side: the output node sums them.
    {
        MonoGraph mono (32);
        auto& a = mono.add (2.0f, 0.0f);
        auto& b = mono.add (1.0f, 0.5f);
        mono.connect (mono.input, mono.nodes[0]);
        mono.connect (mono.input, mono.nodes[1]);
        mono.connect (mono.nodes[0], mono.output);
        mono.connect (mono.nodes[1], mono.output);
        mono.prepare();

        // Two parallel branches are not a chain.
        EXPECT_FALSE (mono.graph.playsChain());
        const auto out = mono.run (32);
        for (int i = 0; i < 32; ++i)
            ASSERT_FLOAT_EQ (out[(size_t) i], a.apply (MonoGraph::inputAt (i)) + b.apply (MonoGraph::inputAt (i))) << i;
    }

    // A stage left out of the chain still runs in JUCE's rendering.
    {
        MonoGraph mono (32);
        auto& a = mono.add (2.0f, 0.0f);
        auto& loose = mono.add (1.0f, 0.0f);
        // The chain runs through node 0 only; the loose node has no connections.
        mono.chain ({ 0 });

        EXPECT_FALSE (mono.graph.playsChain());
        const auto out = mono.run (32);
        // The unconnected stage is still processed once, with the whole 32-sample block.
        EXPECT_EQ (loose.sizes, std::vector<int> { 32 });
        for (int i = 0; i < 32; ++i)
            ASSERT_FLOAT_EQ (out[(size_t) i], a.apply (MonoGraph::inputAt (i))) << i;
    }

    // A stage of two channels.
    {
        MonoGraph mono (32);
        auto& wide = mono.add (2.0f, 0.0f);
        // Two output channels, set after add() gave it one.
        wide.setPlayConfigDetails (1, 2, rate, 32);
        mono.connect (mono.input, mono.nodes[0]);
        mono.connect (mono.nodes[0], mono.output);
        // The graph is prepared directly rather than through prepare(), so enableAllBuses is not
        // called here.
        mono.graph.prepareToPlay (rate, 32);

        // A stage with two channels keeps the graph off the direct path.
        EXPECT_FALSE (mono.graph.playsChain());
        const auto out = mono.run (32);
        for (int i = 0; i < 32; ++i)
            ASSERT_FLOAT_EQ (out[(size_t) i], wide.apply (MonoGraph::inputAt (i))) << i;
    }
}

TEST (TorvoMonoAudioGraph, PassesMidiOnlyWhenTheGraphConnectsItsMidiNodes)
{
    for (const auto connected : { false, true })
    {
        MonoGraph mono (32);
        mono.add (1.0f, 0.0f);

        if (connected)
            ASSERT_TRUE (mono.graph.addConnection ({ { mono.midiInput->nodeID, juce::AudioProcessorGraph::midiChannelIndex },
                                                     { mono.midiOutput->nodeID, juce::AudioProcessorGraph::midiChannelIndex } }));
        // Chained after the MIDI connection; the graph plays as a chain either way.
        mono.chain ({ 0 });
        ASSERT_TRUE (mono.graph.playsChain());

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
        mono.run (32, &midi);
        // The note survives only when MIDI input is connected to MIDI output; otherwise the buffer
        // comes back empty.
        EXPECT_EQ (midi.getNumEvents(), connected ? 1 : 0) << connected;
    }
}

TEST (TorvoMonoAudioGraph, PlaysSilenceUntilPreparedAndOnceReleased)
{
    MonoGraph mono (32);
    auto& a = mono.add (1.0f, 0.5f);
    mono.connect (mono.input, mono.nodes[0]);
    mono.connect (mono.nodes[0], mono.output);

    const auto isSilent = [] (const std::vector<float>& samples)
    {
        return std::all_of (samples.begin(), samples.end(), [] (float x) { return x == 0.0f; });
    };

    // Before preparation the output is silent and the stage is never called.
    EXPECT_TRUE (isSilent (mono.run (32)));
    EXPECT_TRUE (a.sizes.empty());

    mono.prepare();
    EXPECT_FALSE (isSilent (mono.run (32)));

    // After release the graph leaves the chain path and plays silence without calling the stage.
    mono.graph.releaseResources();
    EXPECT_FALSE (mono.graph.playsChain());
    a.sizes.clear();
    EXPECT_TRUE (isSilent (mono.run (32)));
    EXPECT_TRUE (a.sizes.empty());
}

TEST (TorvoMonoAudioGraph, PreparedOffTheMessageThreadPlaysOnceTheMessageThreadHasPreparedItsStages)
{
    MonoGraph mono (32);
    auto& a = mono.add (1.0f, 0.5f);
    mono.connect (mono.input, mono.nodes[0]);
    mono.connect (mono.nodes[0], mono.output);
    for (auto* node : mono.graph.getNodes())
        node->getProcessor()->enableAllBuses();

    // Prepared on another thread, which is joined before anything is played.
    std::thread host ([&] { mono.graph.prepareToPlay (rate, 32); });
    host.join();

    // The message thread has not run yet: the stages are not prepared, so nothing plays.
    EXPECT_FALSE (mono.graph.playsChain());
    // Output stays at zero and the stage is not called.
    EXPECT_EQ (mono.run (32)[0], 0.0f);
    EXPECT_TRUE (a.sizes.empty());

    // Runs the message loop for up to 50 ms so the stage preparation waiting on the message thread
    // can complete.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    ASSERT_TRUE (mono.graph.playsChain());
    // At i = 0: -0.3 + 0.5 = 0.2.
    EXPECT_EQ (mono.run (32)[0], a.apply (MonoGraph::inputAt (0)));
}

TEST (TorvoMonoAudioGraph, TheProcessorsGraphsPlayAsChainsAtEveryPreparation)
{
    TorvoAudioProcessor processor;

    // Preparing again with a different rate and block size must keep both graphs on the chain
    // path.
    for (const auto& [sampleRate, blockSize] : { std::pair { 48000.0, 256 }, std::pair { 44100.0, 32 } })
    {
        processor.prepareToPlay (sampleRate, blockSize);
        EXPECT_TRUE (processor.getPedalGraph().playsChain()) << blockSize;
        EXPECT_TRUE (processor.getAmpGraph().playsChain()) << blockSize;
    }
}
