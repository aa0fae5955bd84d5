#include "TorvoMonoAudioGraph.h"

TorvoMonoAudioGraph::TorvoMonoAudioGraph()
    : owner (std::make_shared<Owner>())
{
    owner->graph = this;
}

TorvoMonoAudioGraph::~TorvoMonoAudioGraph()
{
    const juce::ScopedLock going (owner->lock);
    owner->graph = nullptr;
    state = State::released;
}

void TorvoMonoAudioGraph::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    std::uint32_t forPreparation;

    {
        const juce::ScopedLock changing (owner->lock);
        state = State::pending;
        forPreparation = ++preparation;
        links.clear();
        chainNodes.clear();

        // JUCE's rendering cuts longer blocks into pieces of this size; so does the chain.
        chainBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    }

    juce::AudioProcessorGraph::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    // On the message thread JUCE's graph has prepared its stages by now; elsewhere it does so on
    // the message thread, in a message posted before this one.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        const juce::ScopedLock taking (owner->lock);
        takeChain (forPreparation);
        return;
    }

    juce::MessageManager::callAsync ([weakOwner = std::weak_ptr<Owner> (owner), forPreparation]
    {
        if (const auto graphOwner = weakOwner.lock())
        {
            const juce::ScopedLock taking (graphOwner->lock);

            if (graphOwner->graph != nullptr)
                graphOwner->graph->takeChain (forPreparation);
        }
    });
}

void TorvoMonoAudioGraph::releaseResources()
{
    {
        const juce::ScopedLock changing (owner->lock);
        state = State::released;
        ++preparation;
        links.clear();
        chainNodes.clear();
    }

    juce::AudioProcessorGraph::releaseResources();
}

void TorvoMonoAudioGraph::takeChain (std::uint32_t forPreparation)
{
    if (forPreparation != preparation || state.load() != State::pending)
        return;

    const auto isChain = findChain();

    if (! isChain)
    {
        links.clear();
        chainNodes.clear();
    }

    handedPlayHead = false;
    state.store (isChain ? State::chain : State::sequence, std::memory_order_release);
}

bool TorvoMonoAudioGraph::findChain()
{
    using IO = AudioGraphIOProcessor;

    links.clear();
    chainNodes.clear();
    chainPassesMidi = false;

    Node* audioInput = nullptr;
    Node* audioOutput = nullptr;
    Node* midiInput = nullptr;
    Node* midiOutput = nullptr;
    size_t numStages = 0;

    for (auto* node : getNodes())
    {
        auto* processor = node->getProcessor();

        if (auto* io = dynamic_cast<IO*> (processor))
        {
            auto& slot = io->getType() == IO::audioInputNode  ? audioInput
                       : io->getType() == IO::audioOutputNode ? audioOutput
                       : io->getType() == IO::midiInputNode   ? midiInput
                                                              : midiOutput;
            if (slot != nullptr)
                return false;

            slot = node;
            continue;
        }

        if (processor == nullptr || processor->getTotalNumInputChannels() != 1 || processor->getTotalNumOutputChannels() != 1
            || processor->isUsingDoublePrecision())
            return false;

        ++numStages;
    }

    if (audioInput == nullptr || audioOutput == nullptr)
        return false;

    const auto connections = getConnections();
    size_t numAudioConnections = 0;

    for (const auto& connection : connections)
    {
        if (connection.source.isMIDI() || connection.destination.isMIDI())
        {
            // MIDI may only pass from the graph's input to its output.
            if (midiInput == nullptr || midiOutput == nullptr || ! connection.source.isMIDI() || ! connection.destination.isMIDI()
                || connection.source.nodeID != midiInput->nodeID || connection.destination.nodeID != midiOutput->nodeID)
                return false;

            chainPassesMidi = true;
            continue;
        }

        if (connection.source.channelIndex != 0 || connection.destination.channelIndex != 0)
            return false;

        ++numAudioConnections;
    }

    // From the input node, one connection at a time, to the output node.
    for (auto* current = audioInput;;)
    {
        Node* next = nullptr;

        for (const auto& connection : connections)
        {
            if (connection.source.isMIDI() || connection.source.nodeID != current->nodeID)
                continue;

            if (next != nullptr)
                return false;

            next = getNodeForId (connection.destination.nodeID);
        }

        if (next == nullptr || next == audioInput)
            return false;

        if (next == audioOutput)
            break;

        if (links.size() == numStages)
            return false;

        auto* processor = next->getProcessor();
        links.push_back ({ next, processor, processor->getBypassParameter() == nullptr });
        chainNodes.push_back (next);
        current = next;
    }

    // Every stage on the way and no connection besides.
    return links.size() == numStages && numAudioConnections == numStages + 1;
}

void TorvoMonoAudioGraph::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    auto current = state.load (std::memory_order_acquire);

    // Offline, as JUCE's graph does, a block waits until the stages are prepared (unless it runs
    // on the message thread, which prepares them).
    if (current == State::pending && isNonRealtime())
        if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
            messageManager != nullptr && ! messageManager->isThisTheMessageThread())
            while ((current = state.load (std::memory_order_acquire)) == State::pending)
                juce::Thread::sleep (1);

    switch (current)
    {
        case State::chain:
            processChain (buffer, midiMessages);
            return;

        case State::sequence:
            juce::AudioProcessorGraph::processBlock (buffer, midiMessages);
            return;

        case State::released:
        case State::pending:
            break;
    }

    buffer.clear();
    midiMessages.clear();
}

void TorvoMonoAudioGraph::processChain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    // The chain feeds channel 0 only; like JUCE's rendering, the graph's other outputs are silent.
    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    if (! chainPassesMidi)
        midiMessages.clear();

    if (buffer.getNumChannels() < 1)
        return;

    auto* playHead = getPlayHead();

    if (! handedPlayHead || playHead != stagesPlayHead)
    {
        for (const auto& link : links)
            link.processor->setPlayHead (playHead);

        stagesPlayHead = playHead;
        handedPlayHead = true;
    }

    auto* const* channels = buffer.getArrayOfWritePointers();

    // A block of no samples still reaches every stage, as in JUCE's rendering.
    int start = 0;

    do
    {
        const auto count = juce::jmin (chainBlockSize, numSamples - start);
        juce::AudioBuffer<float> piece (channels, 1, start, count);

        for (const auto& link : links)
        {
            // Each stage gets the piece as a buffer of its own would be: one stage's clear()
            // does not mark the block clear for the next.
            piece.setNotClear();
            auto& processor = *link.processor;

            if (! stageMidi.isEmpty())
                stageMidi.clear();

            if (processor.isSuspended())
                piece.clear();
            else if (link.bypassedByGraph && link.node->isBypassed())
                processor.processBlockBypassed (piece, stageMidi);
            else
                processor.processBlock (piece, stageMidi);
        }

        start += chainBlockSize;
    }
    while (start < numSamples);

    // What the stages wrote is there, whatever the caller's buffer thought of itself before.
    buffer.setNotClear();
}
