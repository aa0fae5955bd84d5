#include "TorvoAudioProcessor.h"

#include "Edition.h"
#include "EditionSettings.h"
#include "StoredXml.h"
#include "stages/EffectsNGProcessor.h"
#include "stages/EffectsODProcessor.h"
#include "stages/AmpIr.h"
#include "stages/AmpProcessor.h"
#include "stages/CabSimIr.h"
#include "stages/EQWithIR.h"
#include "stages/GainProcessor.h"
#include "stages/TorvoAudioProcessorBase.h"
#include "../editor/TorvoAudioProcessorEditor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <utility>

#include "dsp/SimdSwitches.h"

#if TORVO_SSE2
 #include <emmintrin.h>
#endif

namespace
{
    // A graph runs only once it holds nodes: before the first preparation it would clear the block.
    void processGraph (juce::AudioProcessorGraph& graph, juce::AudioBuffer<float>& view, juce::MidiBuffer& midi)
    {
        if (graph.getNumNodes() > 0)
            graph.processBlock (view, midi);
    }

    // The graphs cut blocks into pieces of their prepared size, so they need one even when the
    // host announces none.
    constexpr int fallbackBlockSize = 512;

    // The reverb sizes its lines from the integer rate: below this its shortest line would hold
    // no sample; far above it the sizes overflow an int.
    constexpr int minimumReverbRate = 196;
    constexpr int maximumReverbRate = 1000000;

    // A rate the stages can compute with: a host's NaN, infinity or negative rate counts as 0.
    double usableRate (double sampleRate) noexcept
    {
        return std::isfinite (sampleRate) && sampleRate > 0.0 && sampleRate < (double) std::numeric_limits<int>::max()
                   ? sampleRate : 0.0;
    }

    // True when a sample is not finite (its exponent bits all set), four samples at a time.
    bool hasNonFinite (const float* samples, int numSamples) noexcept
    {
        constexpr std::uint32_t exponent = 0x7f800000u;
        int i = 0;

       #if TORVO_SSE2
        const auto mask = _mm_set1_epi32 ((int) exponent);
        auto found = _mm_setzero_si128();

        for (; i + 4 <= numSamples; i += 4)
        {
            const auto bits = _mm_and_si128 (_mm_castps_si128 (_mm_loadu_ps (samples + i)), mask);
            found = _mm_or_si128 (found, _mm_cmpeq_epi32 (bits, mask));
        }

        if (_mm_movemask_epi8 (found) != 0)
            return true;
       #endif

        for (; i < numSamples; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));

            if ((bits & exponent) == exponent)
                return true;
        }

        return false;
    }

    // When armed, waits on leaving its scope until the message thread has handled what was posted
    // to it before: for a few seconds at most, in case it is waiting for the caller.
    class MessageThreadCatchUp
    {
    public:
        void arm() noexcept { armed = true; }

        ~MessageThreadCatchUp()
        {
            if (! armed)
                return;

            auto handled = std::make_shared<juce::WaitableEvent>();

            if (juce::MessageManager::callAsync ([handled] { handled->signal(); }))
                handled->wait (5000);
        }

    private:
        bool armed = false;
    };

    // Whether two choices have the cabinet stage play the same response.
    bool playSameResponse (const CabinetChoice& a, const CabinetChoice& b)
    {
        return a.named == b.named && a.response == b.response;
    }

    // Replaces every sample that is not finite by silence.
    void replaceNonFinite (float* samples, int numSamples) noexcept
    {
        if (! hasNonFinite (samples, numSamples))
            return;

        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}

TorvoAudioProcessor::TorvoAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      pedalGraph (std::make_unique<TorvoMonoAudioGraph>()),
      ampGraph (std::make_unique<TorvoMonoAudioGraph>()),
      apvts (*this, nullptr, juce::Identifier (parameterStateType), getEdition().getParameterTable().createLayout())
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

    std::cerr << getEdition().getBannerLead() << " - " << __DATE__ << " - " << __TIME__ << std::endl;

    pedalGraph->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    ampGraph->setProcessingPrecision (juce::AudioProcessor::singlePrecision);

    // Each reader takes the range and default of the parameter the tree holds.
    for (const auto& row : getEdition().getParameterTable().getRows())
        if (auto* parameter = apvts.getParameter (row.id))
            parameterReaders[(size_t) row.slot] = ParameterReader (*parameter, apvts.getRawParameterValue (row.id));

    lofiDelay.timeValue = getParameterReader (ParameterSlot::effectsDlyTime);
    lofiDelay.feedbackValue = getParameterReader (ParameterSlot::effectsDlyFb);
    lofiDelay.mixValue = getParameterReader (ParameterSlot::effectsDlyMix);
    inputValue = getParameterReader (ParameterSlot::input);

    applyCurrentPreset();
}

TorvoAudioProcessor::~TorvoAudioProcessor()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager != nullptr && ! messageManager->isThisTheMessageThread())
        destructionLock.emplace();
}

const juce::String TorvoAudioProcessor::getName() const
{
    return getEditionSettings().productName;
}

void TorvoAudioProcessor::prepareToPlay (double hostSampleRate, int samplesPerBlock)
{
    // Hosts may prepare from any thread. Off the message thread, the message thread waits while
    // the graphs are rebuilt: JUCE's graphs prepare their new stages there, and amp and cabinet
    // changes hand definitions over there, neither of which may meet a half-built graph. The
    // audio thread is not involved: preparation never runs during processBlock. Until the
    // message thread has ordered the new stages a graph plays silence, so a preparation off it
    // returns only once it has, after both locks are released (the message thread may wait for
    // either).
    MessageThreadCatchUp stagesOrdered;
    std::unique_ptr<juce::MessageManagerLock> pausedMessageThread;

    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && ! messageManager->isThisTheMessageThread())
        pausedMessageThread = std::make_unique<juce::MessageManagerLock>();

    const juce::ScopedLock preparing (preparationLock);

    // An LV2 host starts from the declared defaults, and the LV2 wrapper listens only once the
    // processor exists: it hears the constructor's preset here. A VST3 host reads the values
    // from the processor when it syncs with its state; told from a thread other than the
    // plug-in's message thread, the VST3 wrapper would pass them on late, over newer ones.
    if (wrapperType == wrapperType_LV2 && ! std::exchange (announcedAfterConstruction, true))
        announceParameterValues();

    const auto sampleRate = usableRate (hostSampleRate);
    const auto integerRate = (int) sampleRate;
    const auto graphBlockSize = samplesPerBlock > 0 ? samplesPerBlock : fallbackBlockSize;

    if (! hasStoredConfiguration || integerRate != lastSampleRate || samplesPerBlock != lastBlockSize)
    {
        hasStoredConfiguration = true;
        lastSampleRate = integerRate;
        lastBlockSize = samplesPerBlock;

        if (getTotalNumInputChannels() < 1)
            return;

        // The graphs prepare their stages once, after they are built and hold their
        // definition: a stage prepared before would load its responses again and fade to them.
        for (auto* graph : { pedalGraph.get(), ampGraph.get() })
        {
            graph->releaseResources();
            graph->setPlayConfigDetails (1, 1, sampleRate, graphBlockSize);
        }

        buildPedalGraph();
        buildAmpGraph();

        // The new stages process as the host says.
        for (auto* graph : { pedalGraph.get(), ampGraph.get() })
            graph->setNonRealtime (isNonRealtime());

        for (auto* node : soundSettingsNodes)
            if (auto* stage = dynamic_cast<TorvoAudioProcessorBase*> (node->getProcessor()))
                stage->setSoundSettings (getCurrentSoundSettings());

        pedalGraph->prepareToPlay (sampleRate, graphBlockSize);
        ampGraph->prepareToPlay (sampleRate, graphBlockSize);

        if (pausedMessageThread != nullptr)
            stagesOrdered.arm();
    }

    reverb.reset();
    reverbRuns = integerRate >= minimumReverbRate && integerRate <= maximumReverbRate;
    reverbParameters.width = 1.0f;

    // The reverb's ramps start where the knobs are, not at its former values.
    takeReverbParameters();

    if (reverbRuns)
        reverb.setSampleRate (sampleRate);

    lofiDelay.prepare (sampleRate, samplesPerBlock);

    // The switches start as they stand, without a fade.
    const auto fxOff = read (ParameterSlot::fx) < 0.5f;
    inputValue.prepare (sampleRate);
    pedalSwitch.prepare (sampleRate, graphBlockSize, 1, fxOff);
    constexpr auto ringing = PathSwitch::Entry::inputFadesIn;
    delaySwitch.prepare (sampleRate, graphBlockSize, 1, fxOff && read (ParameterSlot::effectsDlyOn) > 0.5f, ringing);
    reverbSwitch.prepare (sampleRate, graphBlockSize, 2, fxOff && reverbRuns && read (ParameterSlot::effectsReverbOn) > 0.5f, ringing);
    reverbEmptied = true;   // reset above
}

void TorvoAudioProcessor::setInPath (TorvoAudioProcessorBase* stage, bool in) noexcept
{
    if (stage != nullptr)
        stage->setInPath (in);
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

    auto noiseGate = std::make_unique<EffectsNGProcessor> (getCurrentSoundSettings());
    auto* noiseGateStage = noiseGate.get();
    noiseGateNode = pedalGraph->addNode (std::move (noiseGate));
    switchedStages.noiseGate = noiseGateStage;
    noiseGateStage->thresholdValue = getParameterReader (ParameterSlot::effectsNgThreshold);
    pedalNodes.add (noiseGateNode);

    auto overdrive = std::make_unique<EffectsODProcessor> (getCurrentSoundSettings());
    auto* overdriveStage = overdrive.get();
    overdriveNode = pedalGraph->addNode (std::move (overdrive));
    switchedStages.overdrive = overdriveStage;
    overdriveStage->driveValue = getParameterReader (ParameterSlot::effectsOdDrive);
    overdriveStage->toneValue = getParameterReader (ParameterSlot::effectsOdTone);
    overdriveStage->levelValue = getParameterReader (ParameterSlot::effectsOdLevel);
    pedalNodes.add (overdriveNode);

    // The pedals start as their switches stand.
    noiseGateStage->setInPath (read (ParameterSlot::effectsNgOn) >= 0.5f);
    overdriveStage->setInPath (read (ParameterSlot::effectsOdOn) >= 0.5f);

    // The graph was just given this preparation's rate and block size.
    for (auto* node : pedalNodes)
        node->getProcessor()->setPlayConfigDetails (1, 1, pedalGraph->getSampleRate(), pedalGraph->getBlockSize());

    for (const auto& connection : pedalGraph->getConnections())
        pedalGraph->removeConnection (connection);

    pedalGraph->addConnection ({ { pedalInputNode->nodeID, 0 }, { noiseGateNode->nodeID, 0 } });
    pedalGraph->addConnection ({ { noiseGateNode->nodeID, 0 }, { overdriveNode->nodeID, 0 } });
    pedalGraph->addConnection ({ { overdriveNode->nodeID, 0 }, { pedalOutputNode->nodeID, 0 } });

    for (auto* node : pedalGraph->getNodes())
        node->getProcessor()->enableAllBuses();
}

void TorvoAudioProcessor::buildAmpGraph()
{
    using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;

    const auto settings = getCurrentSoundSettings();

    ampGraph->clear();
    soundSettingsNodes.clear();
    toneBandNodes.clear();

    ampInputNode = ampGraph->addNode (std::make_unique<IO> (IO::audioInputNode));
    ampOutputNode = ampGraph->addNode (std::make_unique<IO> (IO::audioOutputNode));
    ampMidiInputNode = ampGraph->addNode (std::make_unique<IO> (IO::midiInputNode));
    ampMidiOutputNode = ampGraph->addNode (std::make_unique<IO> (IO::midiOutputNode));

    auto driveGain = std::make_unique<GainProcessor> (settings, SoundSettings::driveRange);
    auto* driveGainStage = driveGain.get();
    driveGainNode = ampGraph->addNode (std::move (driveGain));
    driveGainStage->parameterValue = getParameterReader (ParameterSlot::drive);
    soundSettingsNodes.add (driveGainNode);

    auto amp = std::make_unique<AmpProcessor> (settings);
    auto* ampStage = amp.get();
    ampNode = ampGraph->addNode (std::move (amp));
    ampStage->masterValue = getParameterReader (ParameterSlot::master);
    ampStage->driveValue = getParameterReader (ParameterSlot::drive);
    soundSettingsNodes.add (ampNode);

    const auto& edition = getEdition();

    for (const auto& band : edition.getToneBands())
        toneBandNodes.add (createEqNode (getParameterReader (band.knob), band.bandIndex));

    const auto defaults = IRSetting();
    ampIrNode = ampGraph->addNode (std::make_unique<AmpIr> (settings, settings != nullptr ? settings->ampIr.gain : defaults.gain));
    soundSettingsNodes.add (ampIrNode);

    preAndPostAmpEqNode = nullptr;

    if (auto preAndPostAmpEq = edition.createPreAndPostAmpEq (settings, getParameterReader (ParameterSlot::master)))
    {
        preAndPostAmpEqNode = ampGraph->addNode (std::move (preAndPostAmpEq));
        soundSettingsNodes.add (preAndPostAmpEqNode);
    }

    auto cabSim = std::make_unique<CabSimIr> (settings, settings != nullptr ? settings->cabIr.gain : defaults.gain,
                                              ampCollection.chooseCabinet (settings.get()));
    switchedStages.cabinet = cabSim.get();
    cabSimNode = ampGraph->addNode (std::move (cabSim));
    soundSettingsNodes.add (cabSimNode);
    setInPath (switchedStages.cabinet, ! edition.isCabinetBypassed (*this));

    auto outputGain = std::make_unique<GainProcessor> (settings, SoundSettings::outputRange);
    auto* outputGainStage = outputGain.get();
    outputGainNode = ampGraph->addNode (std::move (outputGain));
    outputGainStage->parameterValue = getParameterReader (ParameterSlot::output);
    soundSettingsNodes.add (outputGainNode);

    // The graph was just given this preparation's rate and block size.
    for (auto* node : soundSettingsNodes)
        node->getProcessor()->setPlayConfigDetails (1, 1, ampGraph->getSampleRate(), ampGraph->getBlockSize());

    const auto connect = [this] (const Node::Ptr& from, const Node::Ptr& to)
    {
        ampGraph->addConnection ({ { from->nodeID, 0 }, { to->nodeID, 0 } });
    };

    connect (ampInputNode, driveGainNode);
    connect (driveGainNode, ampNode);

    if (preAndPostAmpEqNode != nullptr)
    {
        connect (ampNode, preAndPostAmpEqNode);
        connect (preAndPostAmpEqNode, ampIrNode);
    }
    else
    {
        connect (ampNode, ampIrNode);
    }

    auto previous = ampIrNode;

    for (auto* band : toneBandNodes)
    {
        connect (previous, band);
        previous = band;
    }

    connect (previous, cabSimNode);
    connect (cabSimNode, outputGainNode);
    connect (outputGainNode, ampOutputNode);
    ampGraph->addConnection ({ { ampMidiInputNode->nodeID, juce::AudioProcessorGraph::midiChannelIndex },
                               { ampMidiOutputNode->nodeID, juce::AudioProcessorGraph::midiChannelIndex } });

    for (auto* node : ampGraph->getNodes())
        node->getProcessor()->enableAllBuses();
}

TorvoAudioProcessor::Node::Ptr TorvoAudioProcessor::createEqNode (ParameterReader value, int bandIndex)
{
    auto band = std::make_unique<EQWithIR> (getCurrentSoundSettings(), bandIndex);
    auto* bandStage = band.get();
    auto handle = ampGraph->addNode (std::move (band));
    bandStage->parameterValue = value;
    soundSettingsNodes.add (handle);
    return handle;
}

void TorvoAudioProcessor::releaseResources() {}

void TorvoAudioProcessor::takeReverbParameters()
{
    readReverbKnobs (reverbParameters);
    reverb.setParameters (reverbParameters);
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

    const auto useRight = read (ParameterSlot::leftRightInputSwitch) > 0.5f && buffer.getNumChannels() >= 2;
    const auto inputChannel = useRight ? 1 : 0;
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers() + inputChannel, 1, numSamples);

    // Input gain over the definition's input range.
    auto inputRange = MinMaxPair { -24.0f, 24.0f }; // the definition default
    const auto& amps = ampCollection.amps;

    if (! amps.empty())
    {
        const auto index = (size_t) ampCollection.currentAmpIndex;
        const auto& settings = index < amps.size() ? amps[index] : amps.front();

        if (settings != nullptr)
            inputRange = settings->maxMin[SoundSettings::inputRange];
    }

    const auto inputGainFor = [this, inputRange] (float value)
    {
        return inputDecibelGain.toGain (value * (inputRange.max - inputRange.min) + inputRange.min, inputRange.min);
    };

    inputValue.beginBlock();

    if (inputValue.isRamping())
    {
        // A knob on its way moves the gain sample by sample.
        auto* samples = view.getWritePointer (0);

        for (int i = 0; i < numSamples; ++i)
            samples[i] *= inputGainFor (inputValue.next());
    }
    else
    {
        const auto inputGain = inputGainFor (inputValue.getTarget());

        if (inputGain == 0.0f)
            view.clear();
        else if (inputGain != 1.0f)
            view.applyGain (inputGain);
    }

    // A sample that is not finite would stay in every filter and line after it.
    replaceNonFinite (view.getWritePointer (0), numSamples);

    meterSource.measureBlock (view);

    // Each switch cross-fades its part of the path in or out.
    setInPath (switchedStages.noiseGate, read (ParameterSlot::effectsNgOn) >= 0.5f);
    setInPath (switchedStages.overdrive, read (ParameterSlot::effectsOdOn) >= 0.5f);
    setInPath (switchedStages.cabinet, ! getEdition().isCabinetBypassed (*this));

    const auto fxOff = read (ParameterSlot::fx) < 0.5f;

    pedalSwitch.run (view, fxOff, [&] { processGraph (*pedalGraph, view, midiMessages); });

    processGraph (*ampGraph, view, midiMessages);

    // What the graphs made of a block is kept out of the delay and the reverb when it is not finite.
    if (hasNonFinite (view.getReadPointer (0), numSamples))
        view.clear();

    // Switched off, the echoes fade out before the line is cleared.
    delaySwitch.run (view, fxOff && read (ParameterSlot::effectsDlyOn) > 0.5f, [&]
    {
        lofiDelay.process (view);

        // A line that overflowed is emptied.
        if (hasNonFinite (view.getReadPointer (0), numSamples))
        {
            lofiDelay.stop();
            view.clear();
        }
    });

    if (delaySwitch.isOut())
        lofiDelay.stop();

    if (buffer.getNumChannels() >= 2)
        buffer.copyFrom (1 - inputChannel, 0, buffer, inputChannel, 0, numSamples);

    // Switched off, the reverb fades out; its ring is cleared then, so that it comes back empty.
    const auto reverbRan = reverbSwitch.run (buffer, fxOff && reverbRuns && read (ParameterSlot::effectsReverbOn) > 0.5f, [&]
    {
        takeReverbParameters();

        if (buffer.getNumChannels() >= 2)
            reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
        else
            reverb.processMono (buffer.getWritePointer (0), numSamples);

        // A reverb that overflowed starts again empty.
        for (int channel = 0; channel < juce::jmin (2, buffer.getNumChannels()); ++channel)
        {
            if (hasNonFinite (buffer.getReadPointer (channel), numSamples))
            {
                reverb.reset();
                buffer.clear (0, numSamples);
                break;
            }
        }
    });

    if (reverbRan)
        reverbEmptied = false;
    else if (! std::exchange (reverbEmptied, true))
        reverb.reset();

    // Nothing that is not finite leaves the processor: the first two channels were checked above
    // (the input and the delay's and reverb's outputs), any further one is checked here.
    for (int channel = 2; channel < buffer.getNumChannels(); ++channel)
        replaceNonFinite (buffer.getWritePointer (channel), numSamples);
}

void TorvoAudioProcessor::readReverbKnobs (StereoReverb::Parameters& parameters) const noexcept
{
    parameters.roomSize = read (ParameterSlot::effectsReverbTime);
    parameters.damping = std::abs (read (ParameterSlot::effectsReverbTone) - 1.0f);
    parameters.wetLevel = read (ParameterSlot::effectsReverbMix) * 0.5f;
    parameters.dryLevel = 0.5f - parameters.wetLevel;
}

// Until the delay's and then the reverb's echoes of a full-scale signal are below -80 dBFS, as
// the knobs stand (hosts ask on threads of their own).
double TorvoAudioProcessor::getTailLengthSeconds() const
{
    constexpr float silence = 1.0e-4f;

    if (read (ParameterSlot::fx) >= 0.5f)
        return 0.0;

    auto seconds = 0.0;
    auto level = 1.0f;

    if (read (ParameterSlot::effectsDlyOn) > 0.5f)
    {
        const auto delayTail = lofiDelay.getTail (read (ParameterSlot::effectsDlyTime), read (ParameterSlot::effectsDlyFb),
                                                  read (ParameterSlot::effectsDlyMix), silence);
        seconds += delayTail.seconds;
        level = delayTail.peak;
    }

    if (reverbRuns && read (ParameterSlot::effectsReverbOn) > 0.5f)
    {
        StereoReverb::Parameters knobs;
        knobs.width = 1.0f;
        knobs.freezeMode = 0.0f;
        readReverbKnobs (knobs);
        seconds += StereoReverb::getTailSeconds (knobs, level, silence);
    }

    return seconds;
}

bool TorvoAudioProcessor::acceptsMidi() const                { return false; }
bool TorvoAudioProcessor::producesMidi() const               { return false; }
bool TorvoAudioProcessor::isMidiEffect() const               { return false; }
bool TorvoAudioProcessor::hasEditor() const                  { return true; }
int TorvoAudioProcessor::getNumPrograms()                    { return 1; }
int TorvoAudioProcessor::getCurrentProgram()                 { return 0; }
void TorvoAudioProcessor::changeProgramName (int, const juce::String&) {}

// The one program is the current preset.
const juce::String TorvoAudioProcessor::getProgramName (int index)
{
    const auto settings = getCurrentSoundSettings();

    if (index != 0 || settings == nullptr)
        return {};

    const auto preset = (size_t) settings->currentPreset.load();

    if (preset >= settings->presets.size() || settings->presets[preset] == nullptr)
        return {};

    return settings->presets[preset]->name;
}

// The one program changes nothing, but a host that switched to it reads the values again.
void TorvoAudioProcessor::setCurrentProgram (int)
{
    announceParameterValues();
}

juce::AudioProcessorEditor* TorvoAudioProcessor::createEditor()
{
    return new TorvoAudioProcessorEditor (*this);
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

void TorvoAudioProcessor::setNonRealtime (bool nonRealtime) noexcept
{
    // Hosts say it with every block; the stages hear of changes only.
    const auto changed = nonRealtime != isNonRealtime();
    juce::AudioProcessor::setNonRealtime (nonRealtime);

    if (changed)
        for (auto* graph : { pedalGraph.get(), ampGraph.get() })
            graph->setNonRealtime (nonRealtime);
}

std::shared_ptr<SoundSettings> TorvoAudioProcessor::getCurrentSoundSettings()
{
    return ampCollection.getCurrentSoundSettings();
}

void TorvoAudioProcessor::soundSettingsChanged (bool keepParameters)
{
    if (getCurrentSoundSettings() == nullptr)
        return;

    {
        // Not while a preparation rebuilds the stages (hosts may prepare from another thread).
        const juce::ScopedLock preparing (preparationLock);
        handOverCabinetChoice (getCurrentSoundSettings().get());

        for (auto* node : soundSettingsNodes)
            if (node != nullptr)
                if (auto* stage = dynamic_cast<TorvoAudioProcessorBase*> (node->getProcessor()))
                    stage->setSoundSettings (getCurrentSoundSettings());
    }

    if (getActiveEditor() == nullptr)
        return;

    if (! keepParameters)
        applyCurrentPreset();

    refreshEditor (false, true);
}

void TorvoAudioProcessor::applyCurrentPreset()
{
    const auto settings = getCurrentSoundSettings();

    if (settings == nullptr)
        return;

    const int index = settings->currentPreset;

    if ((size_t) index >= settings->presets.size())
        return;

    const auto preset = settings->presets[(size_t) index];

    if (preset == nullptr)
        return;

    if (preset->state != nullptr && preset->state->hasTagName (apvts.state.getType()))
    {
        auto tree = juce::ValueTree::fromXml (*preset->state);

        // These follow the player, not the preset; an entry the preset lacks is added so
        // that the replacement does not reset the parameter to its default.
        for (auto* id : { ParameterIds::input, ParameterIds::output, ParameterIds::leftRightInputSwitch })
        {
            if (const auto* raw = apvts.getRawParameterValue (id))
            {
                auto child = tree.getChildWithProperty ("id", juce::String (id));

                if (! child.isValid())
                {
                    child = juce::ValueTree ("PARAM");
                    child.setProperty ("id", juce::String (id), nullptr);
                    tree.appendChild (child, nullptr);
                }

                child.setProperty ("value", (double) raw->load(), nullptr);
            }
        }

        keepCurrentValuesForUnreadableEntries (tree, apvts);
        apvts.replaceState (tree);
    }

    refreshEditor (true, false);

    getEdition().applyPresetCabinet (*this, *preset);

    // The cabinet switch shows the new choice.
    refreshEditor (false, true);

    announceParameterValues();
}

void TorvoAudioProcessor::updateCabIr()
{
    const juce::ScopedLock preparing (preparationLock);

    if (cabSimNode == nullptr)
        return;

    // The cabinet stage needs an amp model; without one it keeps what it has.
    auto settings = getCurrentSoundSettings();

    if (settings == nullptr)
        return;

    handOverCabinetChoice (settings.get());

    if (auto* stage = dynamic_cast<TorvoAudioProcessorBase*> (cabSimNode->getProcessor()))
        stage->setSoundSettings (std::move (settings));
}

void TorvoAudioProcessor::handOverCabinetChoice (const SoundSettings* settings)
{
    if (cabSimNode != nullptr)
        if (auto* stage = dynamic_cast<CabSimIr*> (cabSimNode->getProcessor()))
            stage->setChoice (ampCollection.chooseCabinet (settings));
}

void TorvoAudioProcessor::settleCabinetChoice()
{
    cabinetNotice.post (ampCollection.settleCabinetChoice(), ampCollection.customIrFilename.get());
}

bool TorvoAudioProcessor::haveStagesSettled() const
{
    for (const auto* graph : { pedalGraph.get(), ampGraph.get() })
        for (const auto* node : graph->getNodes())
            if (const auto* stage = dynamic_cast<const TorvoAudioProcessorBase*> (node->getProcessor()))
                if (! stage->isSettled())
                    return false;

    return true;
}

void TorvoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = copyFiniteState (apvts).createXml();

    if (xml == nullptr)
        return;

    // Without an amp model there is no preset index: -1 reads back as none.
    const auto settings = getCurrentSoundSettings();
    xml->setAttribute ("AmpNr", ampCollection.currentAmpIndex.load());
    xml->setAttribute ("presetNr", settings != nullptr ? settings->currentPreset.load() : -1);

    getEdition().writeStateCabinet (*this, *xml);

    copyXmlToBinary (*xml, destData);
}

void TorvoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // What the stages play now: a restore hands them only what it changes.
    const auto modelBefore = getCurrentSoundSettings();
    const auto cabinetBefore = ampCollection.chooseCabinet (modelBefore.get());

    // Bytes that hold no readable document change nothing.
    if (const auto xml = readXmlFromBinary (data, sizeInBytes))
    {
        if (xml->hasAttribute ("AmpNr"))
        {
            const auto amp = xml->getIntAttribute ("AmpNr");
            const auto preset = xml->getIntAttribute ("presetNr", -1);

            if (amp >= 0 && (size_t) amp < ampCollection.amps.size())
                ampCollection.currentAmpIndex = amp;

            if (preset != -1)
                if (const auto settings = getCurrentSoundSettings())
                    if (preset >= 0 && (size_t) preset < settings->presets.size())
                        settings->currentPreset = preset;
        }

        if (xml->hasTagName (apvts.state.getType()))
        {
            auto tree = juce::ValueTree::fromXml (*xml);
            keepCurrentValuesForUnreadableEntries (tree, apvts);
            apvts.replaceState (tree);
        }

        getEdition().readStateCabinet (*this, *xml);
    }

    // Another amp model goes to every stage (the amp stage mutes); the same one with another
    // cabinet reloads the cabinet stage alone; otherwise only the parameters changed, and the
    // cabinet stage keeps the choice for later (its fallback may have changed).
    const auto model = getCurrentSoundSettings();

    if (model != modelBefore)
    {
        soundSettingsChanged (true);
    }
    else if (! playSameResponse (ampCollection.chooseCabinet (model.get()), cabinetBefore))
    {
        updateCabIr();
    }
    else
    {
        const juce::ScopedLock preparing (preparationLock);
        handOverCabinetChoice (model.get());
    }

    refreshEditor (true, true);
    announceParameterValues();
}

void TorvoAudioProcessor::announceParameterValues()
{
    // In host order. A switch keeps the unrounded value a host gave it, while the engine reads it rounded.
    for (const auto& row : getEdition().getParameterTable().getRows())
        if (auto* parameter = apvts.getParameter (row.id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (read (row.slot)));
}

void TorvoAudioProcessor::refreshEditor (bool refreshLists, bool repaint)
{
    if (getActiveEditor() != nullptr)
        editorRefresher.request (refreshLists, repaint);
}

void TorvoAudioProcessor::refreshEditorNow (bool refreshLists, bool repaint)
{
    auto* editor = getActiveEditor();

    if (editor == nullptr)
        return;

    if (refreshLists)
        refreshEditorTopBar (*editor);

    if (repaint)
        editor->repaint();
}

void TorvoAudioProcessor::refreshEditorTopBar (juce::AudioProcessorEditor& editor)
{
    if (auto* panel = dynamic_cast<TorvoAudioProcessorEditor*> (&editor))
    {
        if (auto& topBar = panel->mainComponent.ampTopBar)
        {
            topBar->refreshAmpList();
            topBar->refreshPresetList();
        }
    }
}
