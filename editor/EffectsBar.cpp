/*
 * Builds the pedalboard. Each knob and footswitch is bound to its parameter through an attachment,
 * and each switch also drives its pedal's LED through buttonClicked. paint draws the pedal picture
 * or, without it, plain pedals in the same columns that resized uses.
 */
#include "EffectsBar.h"

#include "EditorImages.h"
#include "Parameters.h"

EffectsBar::EffectsBar (juce::AudioProcessorValueTreeState& state)
    : apvts (state)
{
    // Set before the children are added so they find it through their parent; the destructor
    // clears it again before the member look and feel is destroyed.
    setLookAndFeel (&effectsLookAndFeel);

    odSwitchAttachment = std::make_unique<ButtonAttachment> (apvts, ParameterIds::effectsOdOn, odSwitch);
    addAndMakeVisible (odSwitch);

    attachKnob (odDriveKnob, ParameterIds::effectsOdDrive, odDriveAttachment);
    attachKnob (odToneKnob, ParameterIds::effectsOdTone, odToneAttachment);
    attachKnob (odLevelKnob, ParameterIds::effectsOdLevel, odLevelAttachment);
    attachKnob (ngThresholdKnob, ParameterIds::effectsNgThreshold, ngThresholdAttachment);

    addAndMakeVisible (ngSwitch);
    ngSwitchAttachment = std::make_unique<ButtonAttachment> (apvts, ParameterIds::effectsNgOn, ngSwitch);
    addAndMakeVisible (ngSwitch);

    addAndMakeVisible (ngLed);
    addAndMakeVisible (odLed);

    ngSwitch.addListener (this);
    odSwitch.addListener (this);

    // Read after the attachment is made, because creating the attachment gives the switch the
    // parameter's current state.
    odLed.setOn (odSwitch.getToggleState());
    ngLed.setOn (ngSwitch.getToggleState());

    attachKnob (reverbTimeKnob, ParameterIds::effectsReverbTime, reverbTimeAttachment);
    attachKnob (reverbToneKnob, ParameterIds::effectsReverbTone, reverbToneAttachment);
    attachKnob (reverbMixKnob, ParameterIds::effectsReverbMix, reverbMixAttachment);

    reverbSwitch.addListener (this);
    reverbSwitchAttachment = std::make_unique<ButtonAttachment> (apvts, ParameterIds::effectsReverbOn, reverbSwitch);
    addAndMakeVisible (reverbSwitch);
    addAndMakeVisible (reverbLed);
    reverbLed.setOn (reverbSwitch.getToggleState());

    attachKnob (delayMixKnob, ParameterIds::effectsDlyMix, delayMixAttachment);
    attachKnob (delayFeedbackKnob, ParameterIds::effectsDlyFb, delayFeedbackAttachment);
    attachKnob (delayTimeKnob, ParameterIds::effectsDlyTime, delayTimeAttachment);

    delaySwitch.addListener (this);
    delaySwitchAttachment = std::make_unique<ButtonAttachment> (apvts, ParameterIds::effectsDlyOn, delaySwitch);
    addAndMakeVisible (delaySwitch);
    addAndMakeVisible (delayLed);
    delayLed.setOn (delaySwitch.getToggleState());
}

EffectsBar::~EffectsBar()
{
    setLookAndFeel (nullptr);
}

void EffectsBar::attachKnob (juce::Slider& knob, const juce::String& parameterId,
                             std::unique_ptr<SliderAttachment>& attachment)
{
    knob.setRange (0.0, 1.0, 0.005);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    attachment = std::make_unique<SliderAttachment> (apvts, parameterId, knob);
    addAndMakeVisible (knob);
}

void EffectsBar::paint (juce::Graphics& g)
{
    // Looked up on every paint; after the first decode the image cache serves it.
    const auto image = EditorImages::fromSourceFile ("2020_4_pedals.png");

    if (image.isValid())
    {
        // Drawn unscaled at the origin, so the fixed coordinates in resized line up with the
        // picture's pixels.
        g.drawImageAt (image, 0, 0);
        return;
    }

    // Stand-in for the pedal picture: four plain pedals with their names.
    g.setColour (juce::Colour (0xff151515));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    const char* const names[] { "NOISE GATE", "OVERDRIVE", "DELAY", "REVERB" };
    const int lefts[] { 20, 150, 280, 410 };

    for (int i = 0; i < 4; ++i)
    {
        // Each pedal is a 130 x 240 slot inset by 4, giving 122 x 232; the first spans x 24 to
        // 146. The name strip is its top 30 pixels, and the footswitch plate is its bottom 67
        // pixels inset 12 by 8, leaving 98 x 51.
        const auto pedal = juce::Rectangle<float> ((float) lefts[i], 20.0f, 130.0f, 240.0f).reduced (4.0f);
        g.setColour (juce::Colour (0xff303030));
        g.fillRoundedRectangle (pedal, 6.0f);
        g.setColour (juce::Colour (0xffd0d0d0));
        g.setFont (AmpLookAndFeelBase::getEmbeddedTypeface().withHeight (12.0f));
        g.drawText (names[i], pedal.withHeight (30.0f), juce::Justification::centred);
        g.setColour (juce::Colour (0xff505050));
        g.fillRoundedRectangle (pedal.withTrimmedTop (165.0f).reduced (12.0f, 8.0f), 4.0f);
    }
}

void EffectsBar::resized()
{
    ngSwitch.setBounds (32, 183, 120, 75);
    ngThresholdKnob.setBounds (70, 56, 40, 40);
    ngLed.setBounds (77, 129, 22, 22);

    odSwitch.setBounds (160, 183, 120, 75);
    odDriveKnob.setBounds (160, 56, 40, 40);
    odToneKnob.setBounds (200, 56, 40, 40);
    odLevelKnob.setBounds (238, 56, 40, 40);
    odLed.setBounds (207, 129, 22, 22);

    delaySwitch.setBounds (290, 183, 120, 75);
    delayTimeKnob.setBounds (290, 56, 40, 40);
    delayFeedbackKnob.setBounds (330, 56, 40, 40);
    delayMixKnob.setBounds (368, 56, 40, 40);
    delayLed.setBounds (338, 129, 22, 22);

    reverbSwitch.setBounds (420, 183, 120, 75);
    reverbTimeKnob.setBounds (420, 56, 40, 40);
    reverbToneKnob.setBounds (460, 56, 40, 40);
    reverbMixKnob.setBounds (500, 56, 40, 40);
    reverbLed.setBounds (470, 129, 22, 22);
}

void EffectsBar::buttonClicked (juce::Button* button)
{
    // Only the four switches are listened to; each lights or darkens just its own pedal's LED from
    // its new toggle state.
    if (button == &ngSwitch)
        ngLed.setOn (ngSwitch.getToggleState());
    else if (button == &odSwitch)
        odLed.setOn (odSwitch.getToggleState());
    else if (button == &delaySwitch)
        delayLed.setOn (delaySwitch.getToggleState());
    else if (button == &reverbSwitch)
        reverbLed.setOn (reverbSwitch.getToggleState());
}
