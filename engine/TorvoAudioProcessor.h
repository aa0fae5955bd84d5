#pragma once

#include "AmpCollection.h"
#include "CabinetNotice.h"
#include "DecibelGain.h"
#include "EditorRefresher.h"
#include "ISoundSettingsChanged.h"
#include "ParameterReader.h"
#include "ParameterSlot.h"
#include "PathSwitch.h"
#include "Parameters.h"
#include "SmoothedReader.h"
#include "models/LofiDelay.h"
#include "models/StereoReverb.h"
#include "stages/TorvoMonoAudioGraph.h"

#include <LevelMeterSource.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class TorvoAudioProcessorBase;

// The audio processor: parameters, the pedal and amp graphs, selection, meter, delay and reverb.
class TorvoAudioProcessor : public juce::AudioProcessor,
                            public ISoundSettingsChanged
{
public:
    using Node = juce::AudioProcessorGraph::Node;

    TorvoAudioProcessor();
    ~TorvoAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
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

    // Reaches every stage: not in real time, a stage waits for the responses still loading
    // before it processes a block.
    void setNonRealtime (bool nonRealtime) noexcept override;

    void soundSettingsChanged (bool keepParameters) override;
    void applyCurrentPreset() override;
    std::shared_ptr<SoundSettings> getCurrentSoundSettings() override;

    // Reloads the cabinet stage from the current cabinet choice.
    void updateCabIr();

    // Keeps the cabinet choice loadable and tells the user of a custom file that is not
    // (after a preset or a state wrote the choice).
    void settleCabinetChoice();

    // True when every stage of both graphs has settled (TorvoAudioProcessorBase::isSettled).
    bool haveStagesSettled() const;

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept          { return apvts; }
    AmpCollection& getAmpCollection() noexcept                                { return ampCollection; }
    const AmpCollection& getAmpCollection() const noexcept                    { return ampCollection; }
    FFAU::LevelMeterSource& getMeterSource() noexcept                         { return meterSource; }
    CabinetNotice& getCabinetNotice() noexcept                                { return cabinetNotice; }
    TorvoMonoAudioGraph& getPedalGraph() noexcept                             { return *pedalGraph; }
    TorvoMonoAudioGraph& getAmpGraph() noexcept                               { return *ampGraph; }
    const juce::ReferenceCountedArray<Node>& getSoundSettingsNodes() const    { return soundSettingsNodes; }
    const juce::ReferenceCountedArray<Node>& getPedalNodes() const            { return pedalNodes; }
    Node::Ptr getNoiseGateNode() const                                        { return noiseGateNode; }
    Node::Ptr getOverdriveNode() const                                        { return overdriveNode; }
    Node::Ptr getCabSimNode() const                                           { return cabSimNode; }

    // How the audio path reads a parameter (of no parameter in a slot the edition does not fill).
    const ParameterReader& getParameterReader (ParameterSlot slot) const noexcept { return parameterReaders[(size_t) slot]; }

private:
    void buildPedalGraph();
    void buildAmpGraph();
    Node::Ptr createEqNode (ParameterReader value, int bandIndex);
    float read (ParameterSlot slot) const noexcept { return getParameterReader (slot).read(); }

    // Gives the cabinet stage what it loads for this amp model and the cabinet choice, the next
    // time it is handed the model. Under preparationLock.
    void handOverCabinetChoice (const SoundSettings* settings);

    // Takes a stage with a switch in or out of its graph's path.
    static void setInPath (TorvoAudioProcessorBase* stage, bool in) noexcept;

    // The reverb's parameters from the knobs.
    void takeReverbParameters();

    // The reverb's room size, damping and levels from its knobs.
    void readReverbKnobs (StereoReverb::Parameters& parameters) const noexcept;

    // Asks for an editor refresh; it runs on the message thread and only while an editor is open.
    void refreshEditor (bool refreshLists, bool repaint);
    void refreshEditorNow (bool refreshLists, bool repaint);

    // Refreshes the amp and preset lists of the open editor's top bar.
    void refreshEditorTopBar (juce::AudioProcessorEditor& editor);

    // Gives every parameter the value the engine reads and tells the host's wrapper of each,
    // changed or not: a host keeps its own copy, which it may hold unrounded or never have
    // heard of.
    void announceParameterValues();

    // Held while the members go when a host destroys the processor off the message thread (an
    // LV2 host does): the graphs finish their rebuilds there and must not run while they die.
    std::optional<juce::MessageManagerLock> destructionLock;
    std::unique_ptr<TorvoMonoAudioGraph> pedalGraph;
    std::unique_ptr<TorvoMonoAudioGraph> ampGraph;
    juce::AudioProcessorValueTreeState apvts;
    std::array<ParameterReader, numParameterSlots> parameterReaders {};

    Node::Ptr pedalInputNode, pedalOutputNode, pedalMidiInputNode, pedalMidiOutputNode;
    Node::Ptr overdriveNode, noiseGateNode;

    Node::Ptr ampInputNode, ampOutputNode, ampMidiInputNode, ampMidiOutputNode;
    Node::Ptr driveGainNode, ampNode, ampIrNode, preAndPostAmpEqNode, cabSimNode, outputGainNode;

    // The stages of the switched nodes, taken when the nodes are made (no cast per block).
    struct SwitchedStages
    {
        TorvoAudioProcessorBase* noiseGate = nullptr;
        TorvoAudioProcessorBase* overdrive = nullptr;
        TorvoAudioProcessorBase* cabinet = nullptr;
    };

    SwitchedStages switchedStages;

    juce::ReferenceCountedArray<Node> toneBandNodes;  // the edition's bands in signal order
    juce::ReferenceCountedArray<Node> soundSettingsNodes;
    juce::ReferenceCountedArray<Node> pedalNodes;

    AmpCollection ampCollection;
    FFAU::LevelMeterSource meterSource;
    StereoReverb reverb;
    StereoReverb::Parameters reverbParameters;
    LofiDelay lofiDelay;
    CabinetNotice cabinetNotice;

    // Audio thread and preparation: the input gain's knob, and the cross-fades of the pedal
    // graph, the delay and the reverb as "fx" and their switches take them in or out.
    SmoothedReader inputValue;
    DecibelGain inputDecibelGain;
    PathSwitch pedalSwitch, delaySwitch, reverbSwitch;
    bool reverbEmptied = true;

    int lastSampleRate = -1;
    int lastBlockSize = -1;
    bool hasStoredConfiguration = false;
    std::atomic<bool> reverbRuns { true };   // the rate lets it run

    // The constructor's preset is announced to an LV2 host at the first preparation.
    bool announcedAfterConstruction = false;

    // Held by a preparation and by the hand-over of a definition to the stages, never by the
    // audio thread. Re-entrant: a preset applied during an amp change reloads the cabinet.
    juce::CriticalSection preparationLock;

    // Declared last: gone first, so no posted refresh reaches a processor being destroyed.
    EditorRefresher editorRefresher { [this] (bool lists, bool repaint) { refreshEditorNow (lists, repaint); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TorvoAudioProcessor)
};
