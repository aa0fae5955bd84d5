/*
 * Gives every stage the neutral AudioProcessor answers it does not override: no name, tail, MIDI,
 * editor, programs or saved state, and any bus layout. It also holds the stage's amp definition,
 * replaced under definitionLock, and reports settled and not loading for stages with no background
 * work.
 */
#include "TorvoAudioProcessorBase.h"

// The input bus starts disabled (the false) and the output enabled; both are mono.
TorvoAudioProcessorBase::TorvoAudioProcessorBase (std::shared_ptr<SoundSettings> settings)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::mono(), false)
                                .withOutput ("Output", juce::AudioChannelSet::mono(), true)),
      soundSettings (std::move (settings))
{
}

TorvoAudioProcessorBase::~TorvoAudioProcessorBase()
{
    // Releases the stage's share of the definition in the body, before any member is destroyed.
    soundSettings.reset();
}

const juce::String TorvoAudioProcessorBase::getName() const                        { return {}; }
void TorvoAudioProcessorBase::prepareToPlay (double, int)                           {}
void TorvoAudioProcessorBase::releaseResources()                                    {}
void TorvoAudioProcessorBase::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
double TorvoAudioProcessorBase::getTailLengthSeconds() const                        { return 0.0; }
bool TorvoAudioProcessorBase::acceptsMidi() const                                   { return false; }
bool TorvoAudioProcessorBase::producesMidi() const                                  { return false; }
juce::AudioProcessorEditor* TorvoAudioProcessorBase::createEditor()                 { return nullptr; }
bool TorvoAudioProcessorBase::hasEditor() const                                     { return false; }
int TorvoAudioProcessorBase::getNumPrograms()                                       { return 0; }
int TorvoAudioProcessorBase::getCurrentProgram()                                    { return 0; }
void TorvoAudioProcessorBase::setCurrentProgram (int)                               {}
const juce::String TorvoAudioProcessorBase::getProgramName (int)                    { return {}; }
void TorvoAudioProcessorBase::changeProgramName (int, const juce::String&)          {}
void TorvoAudioProcessorBase::getStateInformation (juce::MemoryBlock&)              {}
void TorvoAudioProcessorBase::setStateInformation (const void*, int)                {}
bool TorvoAudioProcessorBase::isBusesLayoutSupported (const BusesLayout&) const     { return true; }

void TorvoAudioProcessorBase::setSoundSettings (std::shared_ptr<SoundSettings> settings)
{
    // Derived stages reach this while already holding definitionLock; the lock is re-entrant, so
    // taking it again here does not block.
    const juce::ScopedLock definition (definitionLock);
    soundSettings = std::move (settings);
}

bool TorvoAudioProcessorBase::isSettled() const
{
    // A stage with no responses to load has nothing to wait for, so offline renders never wait on
    // it.
    return true;
}

bool TorvoAudioProcessorBase::isLoading() const
{
    return false;
}
