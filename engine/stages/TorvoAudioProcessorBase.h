#pragma once

#include "../PathSwitch.h"
#include "../SoundSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

// Base of every processing stage: one mono input bus (disabled until the graph builder gives
// the stage its channels), one mono output bus, neutral answers, and the current amp definition.
class TorvoAudioProcessorBase : public juce::AudioProcessor
{
public:
    explicit TorvoAudioProcessorBase (std::shared_ptr<SoundSettings> settings);
    ~TorvoAudioProcessorBase() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Hands a newly selected amp definition to the stage (message thread or preparation).
    virtual void setSoundSettings (std::shared_ptr<SoundSettings> settings);

    // True once what the stage was given is in place: the impulse responses of the convolutions
    // that run are loaded, no mute after a new amp definition is running. Offline renders wait
    // for it; ask on the thread that runs the stage, or while it does not run.
    virtual bool isSettled() const;

    // True while an impulse response the stage was given is still being read in the background
    // (it has not reached its convolution yet). Any thread.
    virtual bool isLoading() const;

    // Takes the stage in or out of the path, cross-faded, for a stage that has a switch (the
    // processor sets it on the audio thread before each block, and before the first preparation).
    void setInPath (bool in) noexcept { inPath = in; }
    bool isSwitchedIn() const noexcept { return inPath; }

    // True once the switch took the stage out and the fade is over.
    bool isOutOfPath() const noexcept { return pathSwitch.isOut(); }

protected:
    // For a stage that has a switch: sizes the cross-fade's copy (preparation) and starts as the
    // switch stands.
    void preparePathSwitch (double sampleRate, int maximumBlockSize) { pathSwitch.prepare (sampleRate, maximumBlockSize, 1, inPath); }

    // Runs process() as the switch stands (see PathSwitch::run).
    template <typename Process>
    bool runInPath (juce::AudioBuffer<float>& buffer, Process&& process) { return pathSwitch.run (buffer, inPath, process); }

    // Written under definitionLock.
    std::shared_ptr<SoundSettings> soundSettings;

    // Held by a stage's preparation and by setSoundSettings, which may run on different threads
    // (a graph prepares its new stages on the message thread while a host restores a state on its
    // own). Re-entrant; the audio thread never takes it. The tone-band stages take it before
    // their response posters' locks. The impulse-response stages instead keep their choice and
    // its post (and every read of soundSettings) under their poster's lock and take this one
    // only inside it, for the write.
    juce::CriticalSection definitionLock;

private:
    PathSwitch pathSwitch;
    bool inPath = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TorvoAudioProcessorBase)
};
