#include "AmpButtonBar.h"

#include "CabinetPosition.h"
#include "Parameters.h"
#include "TorvoAudioProcessor.h"

AmpButtonBar::AmpButtonBar (TorvoAudioProcessor& processorToUse, juce::AudioProcessorValueTreeState& state)
    : controls (*this, state, { { depthKnob, ParameterIds::depth, depthAttachment } }),
      clipLed (processorToUse.getMeterSource()),
      processor (processorToUse),
      apvts (state)
{
    // The 70-pixel knobs overlap; a control added later lies above: depth over presence's left
    // part, the cabinet switch over the output knob's.
    addAndMakeVisible (cabinetSwitch);
    cabinetSwitch.addListener (this);
    cabinetSwitch.setState (CabinetPosition::of (apvts.getRawParameterValue (ParameterIds::cabSimType)->load()), false);
    apvts.addParameterListener (ParameterIds::cabSimType, this);

    addAndMakeVisible (clipLed);
    clipLed.setVisible (false);

    // A host may move the switch from its audio thread, where nothing may post a message: the
    // message thread looks for a new position in the tick it looks at the meter in, so an idle
    // panel wakes for nothing else.
    clipLed.onTick = [this] { cabinetSwitch.repaintIfMoved(); };

    controls.fxSwitch.setWantsKeyboardFocus (false);
}

AmpButtonBar::~AmpButtonBar()
{
    // Waits for a host thread's call in progress; none comes afterwards.
    apvts.removeParameterListener (ParameterIds::cabSimType, this);
    cabinetSwitch.removeListener (this);
}

void AmpButtonBar::paint (juce::Graphics&)
{
}

void AmpButtonBar::resized()
{
    controls.inputKnob.setBounds (130, 32, 70, 70);
    clipLed.setBounds (176, 16, 22, 22);
    controls.fxSwitch.setBounds (199, 46, 50, 70);
    controls.driveKnob.setBounds (238, 32, 70, 70);
    controls.bassKnob.setBounds (292, 32, 70, 70);
    controls.middleKnob.setBounds (346, 32, 70, 70);
    controls.trebleKnob.setBounds (400, 32, 70, 70);
    depthKnob.setBounds (454, 32, 70, 70);
    controls.presenceKnob.setBounds (508, 32, 70, 70);
    controls.masterKnob.setBounds (562, 32, 70, 70);
    cabinetSwitch.setBounds (629, 46, 70, 70);
    controls.outputKnob.setBounds (671, 32, 70, 70);
}

void AmpButtonBar::threeWaySwitchChanged (ThreeWayIRFileSwitch* changedSwitch)
{
    jassert (changedSwitch == &cabinetSwitch);
    juce::ignoreUnused (changedSwitch);

    const auto settings = processor.getCurrentSoundSettings();
    auto* cabinetParameter = apvts.getParameter (ParameterIds::cabSimType);

    // No amp model: nothing changes; the switch goes back to what the parameter says.
    if (settings == nullptr || cabinetParameter == nullptr)
    {
        parameterChanged (ParameterIds::cabSimType, apvts.getRawParameterValue (ParameterIds::cabSimType)->load());
        return;
    }

    const auto position = cabinetSwitch.getState();

    if (position == CabinetPosition::userFile)
        settings->cabIr.overridingIrFileName = cabinetSwitch.getFilePath();

    cabinetParameter->setValueNotifyingHost (cabinetParameter->convertTo0to1 ((float) position));

    // The user's file goes to the stages; the model's own cabinet only when the file was in use.
    if (position == CabinetPosition::userFile)
    {
        processor.soundSettingsChanged (true);
    }
    else if (settings->cabIr.overridingIrFileName.isNotEmpty())
    {
        settings->cabIr.overridingIrFileName = {};
        processor.soundSettingsChanged (true);
    }
}

void AmpButtonBar::parameterChanged (const juce::String&, float newValue)
{
    // Any thread: only the switch's position is stored; on the message thread it shows at once.
    cabinetSwitch.setState (CabinetPosition::of (newValue), false);

    if (juce::MessageManager::existsAndIsCurrentThread())
        cabinetSwitch.repaintIfMoved();
}
