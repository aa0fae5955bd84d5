/*
 * Builds and lays out the main panel: the edition's amp button bar, the top bar, the pedalboard
 * (added hidden), the input-channel switch where shown, and a version label. paint draws the
 * current amp's background image, from the embedded resources for names starting with "memory:"
 * and from a file otherwise. The input switch gets its own look and a parameter attachment, and
 * the destructor clears both looks before the look members are destroyed.
 */
#include "MainComponent.h"

#include "EditorEdition.h"
#include "EmbeddedResources.h"
#include "Parameters.h"
#include "TorvoAudioProcessor.h"

MainComponent::MainComponent (juce::AudioProcessorValueTreeState& state, TorvoAudioProcessor& processor)
    : apvts (state),
      ampButtonBar (getEditorEdition().createAmpButtonBar (processor, state)),
      audioProcessor (processor),
      effectsBar (state)
{
    // Children that set no look of their own draw with the amp look.
    setLookAndFeel (&ampLookAndFeel);

    addAndMakeVisible (*ampButtonBar);

    ampTopBar = std::make_unique<AmpTopBar>();
    ampTopBar->mainComponent = this;
    ampTopBar->audioProcessor = &audioProcessor;
    ampTopBar->refreshAmpList();
    ampTopBar->refreshPresetList();
    addAndMakeVisible (*ampTopBar);

    if (showsInputSwitch())
    {
        addAndMakeVisible (inputSwitch);
        // The attachment keeps the button's toggle state and the leftRightInputSwitch parameter in
        // step. It exists only when the switch is shown and stays null otherwise.
        inputSwitchAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            apvts, ParameterIds::leftRightInputSwitch, inputSwitch);
        inputSwitch.setWantsKeyboardFocus (false);
        inputSwitch.setLookAndFeel (&leftRightSwitchLookAndFeel);
    }

    addAndMakeVisible (effectsBar);
    // The pedalboard is already a child, so it can later be shown without being added again.
    effectsBar.setVisible (false);

    versionLabel.setFont (AmpLookAndFeelBase::getEmbeddedTypeface().withHeight (12.0f));
    versionLabel.setJustificationType (juce::Justification::right);
    versionLabel.setColour (juce::Label::textColourId, juce::Colour (0xff666666));
    versionLabel.setText ("1.0.2", juce::dontSendNotification);
    addAndMakeVisible (versionLabel);
}

MainComponent::~MainComponent()
{
    // Same condition as the constructor, so only a switch that was given the look is reset.
    if (showsInputSwitch())
        inputSwitch.setLookAndFeel (nullptr);

    setLookAndFeel (nullptr);
}

bool MainComponent::showsInputSwitch()
{
    return getEditorEdition().hasInputSwitch() && juce::JUCEApplicationBase::isStandaloneApp();
}

void MainComponent::paint (juce::Graphics& g)
{
    juce::String backgroundName;

    // With no current amp the name stays empty and nothing is drawn over the parent's fill.
    if (auto amp = audioProcessor.getCurrentSoundSettings())
        backgroundName = amp->mainBackgroundImageFileName;

    if (backgroundName.isEmpty())
        return;

    juce::Image image;

    if (backgroundName.startsWith ("memory:"))
    {
        // getEmbeddedResource takes the name by reference, so it is given a copy.
        auto name = backgroundName;
        int size = 0;
        if (const auto* data = getEmbeddedResource (name, size); data != nullptr && size > 0)
            image = juce::ImageCache::getFromMemory (data, size);
    }
    else
    {
        // The image cache keeps loaded images, so later repaints do not decode the file again.
        image = juce::ImageCache::getFromFile (juce::File (backgroundName));
    }

    if (image.isValid())
        g.drawImageAt (image, 0, 0);
}

void MainComponent::resized()
{
    // Only the amp bar's bounds come from the edition. The rest are fixed positions on the 1200 by
    // 600 panel.
    ampButtonBar->setBounds (getEditorEdition().getAmpButtonBarBounds());
    ampTopBar->setBounds (0, 0, 1200, 300);

    if (showsInputSwitch())
        inputSwitch.setBounds (312, 582, 32, 20);

    effectsBar.setBounds (312, 162, 575, 275);
    versionLabel.setBounds (1135, 580, 60, 20);
}
