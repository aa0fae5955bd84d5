#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// A processor graph of mono stages; its owner sets its one-in, one-out configuration.
//
// JUCE's graph prepares the stages; a graph whose audio runs from its input node through one
// stage after another to its output node (one channel each) then plays that chain itself, in
// place on the block: nothing allocated or locked per block, whatever the block size. Any other
// topology plays through JUCE's own rendering. The chain is taken when the graph is prepared:
// change nodes and connections between releaseResources and prepareToPlay.
class TorvoMonoAudioGraph : public juce::AudioProcessorGraph
{
public:
    TorvoMonoAudioGraph();
    ~TorvoMonoAudioGraph() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessorGraph::processBlock;

    // True once the graph plays its stages as a chain of its own (not through JUCE's rendering).
    bool playsChain() const noexcept { return state.load (std::memory_order_acquire) == State::chain; }

private:
    enum class State
    {
        released,   // not prepared: silence
        pending,    // prepared, JUCE's graph has not prepared its stages yet: silence
        chain,      // the stages run as a chain
        sequence    // not a chain: JUCE's own rendering
    };

    struct Link
    {
        Node* node;
        juce::AudioProcessor* processor;
        bool bypassedByGraph;   // no bypass parameter of its own: the node's flag runs processBlockBypassed
    };

    // Shared with the calls posted to the message thread, so one that arrives after the graph
    // has gone does nothing.
    struct Owner
    {
        juce::CriticalSection lock;
        TorvoMonoAudioGraph* graph = nullptr;
    };

    // Under owner->lock, once JUCE's graph has prepared the stages for this preparation.
    void takeChain (std::uint32_t forPreparation);
    bool findChain();

    void processChain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) noexcept;

    std::shared_ptr<Owner> owner;
    std::uint32_t preparation = 0;                 // under owner->lock
    std::vector<Link> links;                       // written only while state is not chain
    std::vector<Node::Ptr> chainNodes;             // keeps the chain's nodes while it plays
    int chainBlockSize = 0;
    bool chainPassesMidi = false;
    juce::AudioPlayHead* stagesPlayHead = nullptr;   // audio thread: what the stages were handed
    bool handedPlayHead = false;
    std::atomic<State> state { State::released };
    juce::MidiBuffer stageMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TorvoMonoAudioGraph)
};
