#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A processor graph of mono stages; its owner sets its one-in, one-out configuration.
class TorvoMonoAudioGraph : public juce::AudioProcessorGraph
{
public:
    TorvoMonoAudioGraph() = default;
    ~TorvoMonoAudioGraph() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TorvoMonoAudioGraph)
};
