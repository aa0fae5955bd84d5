/*
 * Processes silent blocks through a processor until it reports that every stage has settled,
 * sleeping between checks. It returns false once the wall-clock timeout passes.
 */
#include "OfflineSettle.h"

#include "TorvoAudioProcessor.h"

bool OfflineSettle::run (TorvoAudioProcessor& processor, int blockSize, double timeoutSeconds)
{
    juce::AudioBuffer<float> block (juce::jmax (2, processor.getTotalNumOutputChannels()), juce::jmax (1, blockSize));
    juce::MidiBuffer midi;

    auto processSilence = [&]
    {
        block.clear();
        processor.processBlock (block, midi);
    };

    processSilence();

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;

    // The loop's start processes a second block, so at least two blocks run before the first
    // check. The 5 ms sleep gives work off the audio path time to progress.
    for (processSilence(); ! processor.haveStagesSettled(); processSilence())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}
