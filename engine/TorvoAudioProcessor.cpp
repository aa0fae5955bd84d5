#include "TorvoAudioProcessor.h"

#include "EditionSettings.h"
#include "stages/TorvoAudioProcessorBase.h"

#include <iostream>

const std::array<const char*, TorvoAudioProcessor::numRawValues> TorvoAudioProcessor::rawValueIds {
    ParameterIds::input, ParameterIds::fx, ParameterIds::drive, ParameterIds::bass, ParameterIds::middle,
    ParameterIds::trebble, ParameterIds::presence, ParameterIds::master, ParameterIds::output,
    ParameterIds::effectsOdOn, ParameterIds::effectsNgOn, ParameterIds::leftRightInputSwitch,
    ParameterIds::effectsReverbOn, ParameterIds::effectsReverbTime, ParameterIds::effectsReverbTone,
    ParameterIds::effectsReverbMix, ParameterIds::effectsDlyOn, ParameterIds::effectsDlyTime,
    ParameterIds::effectsDlyFb, ParameterIds::effectsDlyMix
};

namespace
{
    // A graph runs only once it holds nodes: before the first preparation it would clear the block.
    void processGraph (juce::AudioProcessorGraph& graph, juce::AudioBuffer<float>& view, juce::MidiBuffer& midi)
    {
        if (graph.getNumNodes() > 0)
            graph.processBlock (view, midi);
    }
}

TorvoAudioProcessor::TorvoAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      pedalGraph (std::make_unique<TorvoMonoAudioGraph>()),
      ampGraph (std::make_unique<TorvoMonoAudioGraph>()),
      apvts (*this, nullptr, juce::Identifier (parameterStateType), createParameterLayout())
{
    ampCollection.loadFactoryIrs();
    ampCollection.loadAmps();

    meterSource.setMaxHoldMS (500);

    reverbParameters.roomSize = 0.5f;
    reverbParameters.damping = 0.5f;
    reverbParameters.wetLevel = 0.33f;
    reverbParameters.dryLevel = 0.4f;
    reverbParameters.width = 1.0f;
    reverbParameters.freezeMode = 0.0f;
    reverb.setParameters (reverbParameters);

    const auto& edition = getEditionSettings();
    std::cerr << edition.productName << ": " << edition.version << " - " << __DATE__ << " - " << __TIME__ << std::endl;

    pedalGraph->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    ampGraph->setProcessingPrecision (juce::AudioProcessor::singlePrecision);

    for (size_t i = 0; i < rawValueIds.size(); ++i)
        rawParameterValues[i] = apvts.getRawParameterValue (rawValueIds[i]);

    applyCurrentPreset();
}

TorvoAudioProcessor::~TorvoAudioProcessor() = default;

const juce::String TorvoAudioProcessor::getName() const
{
    return getEditionSettings().productName;
}

void TorvoAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto integerRate = (int) sampleRate;

    if (! hasStoredConfiguration || integerRate != lastSampleRate || samplesPerBlock != lastBlockSize)
    {
        hasStoredConfiguration = true;
        lastSampleRate = integerRate;
        lastBlockSize = samplesPerBlock;

        if (getTotalNumInputChannels() < 1)
            return;

        for (auto* graph : { pedalGraph.get(), ampGraph.get() })
            graph->setPlayConfigDetails (1, 1, sampleRate, samplesPerBlock);

        pedalGraph->prepareToPlay (sampleRate, samplesPerBlock);
        ampGraph->prepareToPlay (sampleRate, samplesPerBlock);

        buildPedalGraph();
        buildAmpGraph();

        for (auto* node : soundSettingsNodes)
            if (auto* stage = dynamic_cast<TorvoAudioProcessorBase*> (node->getProcessor()))
                stage->setSoundSettings (getCurrentSoundSettings());
    }

    reverb.reset();
    reverb.setSampleRate (sampleRate);
    reverbParameters.width = 1.0f;

    lofiDelay.prepare (sampleRate, samplesPerBlock);
}

void TorvoAudioProcessor::buildPedalGraph()
{
    using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;

    pedalGraph->clear();
    pedalNodes.clear();

    pedalInputNode = pedalGraph->addNode (std::make_unique<IO> (IO::audioInputNode));
    pedalOutputNode = pedalGraph->addNode (std::make_unique<IO> (IO::audioOutputNode));
    pedalMidiInputNode = pedalGraph->addNode (std::make_unique<IO> (IO::midiInputNode));
    pedalMidiOutputNode = pedalGraph->addNode (std::make_unique<IO> (IO::midiOutputNode));

    // The pedal stages join here; until then the graph passes the signal through.
    pedalGraph->addConnection ({ { pedalInputNode->nodeID, 0 }, { pedalOutputNode->nodeID, 0 } });

    for (auto* node : pedalGraph->getNodes())
        node->getProcessor()->enableAllBuses();
}

void TorvoAudioProcessor::buildAmpGraph()
{
    using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;

    ampGraph->clear();
    soundSettingsNodes.clear();

    ampInputNode = ampGraph->addNode (std::make_unique<IO> (IO::audioInputNode));
    ampOutputNode = ampGraph->addNode (std::make_unique<IO> (IO::audioOutputNode));
    ampMidiInputNode = ampGraph->addNode (std::make_unique<IO> (IO::midiInputNode));
    ampMidiOutputNode = ampGraph->addNode (std::make_unique<IO> (IO::midiOutputNode));

    // The amp chain joins here; until then the graph passes the signal through.
    ampGraph->addConnection ({ { ampInputNode->nodeID, 0 }, { ampOutputNode->nodeID, 0 } });
    ampGraph->addConnection ({ { ampMidiInputNode->nodeID, juce::AudioProcessorGraph::midiChannelIndex },
                               { ampMidiOutputNode->nodeID, juce::AudioProcessorGraph::midiChannelIndex } });

    for (auto* node : ampGraph->getNodes())
        node->getProcessor()->enableAllBuses();
}

void TorvoAudioProcessor::createEqNode (Node::Ptr&, const std::atomic<float>*, int) {}

void TorvoAudioProcessor::releaseResources() {}

float TorvoAudioProcessor::readRaw (RawValue slot) const noexcept
{
    const auto* value = rawParameterValues[(size_t) slot];
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

void TorvoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numInputs = getTotalNumInputChannels();
    const auto numOutputs = getTotalNumOutputChannels();

    for (auto channel = numInputs; channel < numOutputs && channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    if (buffer.getNumChannels() < 1)
        return;

    const auto useRight = readRaw (rawLeftRightInputSwitch) > 0.5f && buffer.getNumChannels() >= 2;
    const auto inputChannel = useRight ? 1 : 0;
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers() + inputChannel, 1, numSamples);

    // Input gain over the definition's input range.
    auto inputRange = SoundSettings().maxMin[SoundSettings::inputRange];
    const auto& amps = ampCollection.amps;

    if (! amps.empty())
    {
        const auto index = (size_t) ampCollection.currentAmpIndex;
        const auto& settings = index < amps.size() ? amps[index] : amps.front();

        if (settings != nullptr)
            inputRange = settings->maxMin[SoundSettings::inputRange];
    }

    const auto inputDb = readRaw (rawInput) * (inputRange.max - inputRange.min) + inputRange.min;
    const auto inputGain = inputDb > inputRange.min ? std::pow (10.0f, inputDb * 0.05f) : 0.0f;

    if (inputGain == 0.0f)
        view.clear();
    else if (inputGain != 1.0f)
        view.applyGain (inputGain);

    meterSource.measureBlock (view);

    if (noiseGateNode != nullptr)
        noiseGateNode->setBypassed (readRaw (rawEffectsNgOn) < 0.5f);

    if (overdriveNode != nullptr)
        overdriveNode->setBypassed (readRaw (rawEffectsOdOn) < 0.5f);

    if (cabSimNode != nullptr)
        cabSimNode->setBypassed (! ampCollection.cabIrOn);

    const auto fxOff = readRaw (rawFx) < 0.5f;

    if (fxOff)
        processGraph (*pedalGraph, view, midiMessages);

    processGraph (*ampGraph, view, midiMessages);

    if (fxOff && readRaw (rawEffectsDlyOn) > 0.5f)
    {
        lofiDelay.timeValue = rawParameterValues[rawEffectsDlyTime];
        lofiDelay.feedbackValue = rawParameterValues[rawEffectsDlyFb];
        lofiDelay.mixValue = rawParameterValues[rawEffectsDlyMix];
        lofiDelay.process (view);
    }
    else
    {
        lofiDelay.stop();
    }

    if (buffer.getNumChannels() >= 2)
        buffer.copyFrom (1 - inputChannel, 0, buffer, inputChannel, 0, numSamples);

    if (fxOff && readRaw (rawEffectsReverbOn) > 0.5f)
    {
        reverbParameters.roomSize = readRaw (rawEffectsReverbTime);
        reverbParameters.damping = std::abs (readRaw (rawEffectsReverbTone) - 1.0f);
        reverbParameters.wetLevel = readRaw (rawEffectsReverbMix) * 0.5f;
        reverbParameters.dryLevel = 0.5f - reverbParameters.wetLevel;
        reverb.setParameters (reverbParameters);

        if (buffer.getNumChannels() >= 2)
            reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
        else
            reverb.processMono (buffer.getWritePointer (0), numSamples);
    }
}

double TorvoAudioProcessor::getTailLengthSeconds() const     { return 0.0; }
bool TorvoAudioProcessor::acceptsMidi() const                { return false; }
bool TorvoAudioProcessor::producesMidi() const               { return false; }
bool TorvoAudioProcessor::isMidiEffect() const               { return false; }
bool TorvoAudioProcessor::hasEditor() const                  { return true; }
int TorvoAudioProcessor::getNumPrograms()                    { return 1; }
int TorvoAudioProcessor::getCurrentProgram()                 { return 0; }
void TorvoAudioProcessor::setCurrentProgram (int)            {}
const juce::String TorvoAudioProcessor::getProgramName (int) { return {}; }
void TorvoAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* TorvoAudioProcessor::createEditor()
{
    // Replaced by the amp panel once the editor lands.
    auto* editor = new juce::GenericAudioProcessorEditor (*this);
    editor->setSize (1200, 600);
    return editor;
}

bool TorvoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& mainInput = layouts.getMainInputChannelSet();
    const auto& mainOutput = layouts.getMainOutputChannelSet();

    if (mainInput.isDisabled() || mainOutput.isDisabled())
        return false;

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    return (mainInput == stereo && mainOutput == stereo)
        || (mainInput == mono && mainOutput == stereo)
        || (mainInput == mono && mainOutput == mono);
}

std::shared_ptr<SoundSettings> TorvoAudioProcessor::getCurrentSoundSettings()
{
    return ampCollection.getCurrentSoundSettings();
}

void TorvoAudioProcessor::soundSettingsChanged (bool) {}

void TorvoAudioProcessor::applyCurrentPreset() {}

void TorvoAudioProcessor::updateCabIr() {}

void TorvoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void TorvoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (apvts.state.getType()))
            apvts.replaceState (juce::ValueTree::fromXml (*xml));
}
