#include "Parameters.h"

std::unique_ptr<juce::AudioParameterFloat> makeKnobParameter (const char* id, const char* name)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                        juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f),
                                                        0.5f);
}

std::unique_ptr<juce::AudioParameterBool> makeSwitchParameter (const char* id, const char* name)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, false);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    namespace ids = ParameterIds;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeKnobParameter (ids::input, "Input"),
                makeSwitchParameter (ids::fx, "FX"),
                makeKnobParameter (ids::drive, "Drive"),
                makeKnobParameter (ids::bass, "Bass"),
                makeKnobParameter (ids::middle, "Middle"),
                makeKnobParameter (ids::trebble, "Treble"),
                makeKnobParameter (ids::presence, "Presence"),
                makeKnobParameter (ids::master, "Master"),
                makeKnobParameter (ids::output, "Output"),
                makeKnobParameter (ids::effectsOdDrive, "OD Drive"),
                makeKnobParameter (ids::effectsOdTone, "OD Tone"),
                makeKnobParameter (ids::effectsOdLevel, "OD Level"),
                makeSwitchParameter (ids::effectsOdOn, "OD on"),
                makeSwitchParameter (ids::effectsNgOn, "NG on"),
                makeSwitchParameter (ids::leftRightInputSwitch, "Input L/R"),
                makeKnobParameter (ids::effectsNgThreshold, "NG Threshold"),
                makeSwitchParameter (ids::effectsDlyOn, "Delay On"),
                makeKnobParameter (ids::effectsDlyTime, "Delay Time"),
                makeKnobParameter (ids::effectsDlyFb, "Delay Feedback"),
                makeKnobParameter (ids::effectsDlyMix, "Delay Mix"),
                makeSwitchParameter (ids::effectsReverbOn, "Reverb On"),
                makeKnobParameter (ids::effectsReverbTime, "Reverb Time"),
                makeKnobParameter (ids::effectsReverbTone, "Reverb Tone"),
                makeKnobParameter (ids::effectsReverbMix, "Reverb Mix"));

    return layout;
}
