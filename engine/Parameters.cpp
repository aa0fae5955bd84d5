/*
 * Builds the parameter objects that every edition shares. Knobs are floats over 0 to 1 in steps of
 * 0.01 that start at 0.5, and switches are booleans that start off. createSharedParameters appends
 * them in one fixed order, and insertParameterAfter places a further parameter after an ID already
 * in the list.
 */
#include "Parameters.h"

#include <algorithm>

std::unique_ptr<juce::AudioParameterFloat> makeKnobParameter (const char* id, const char* name)
{
    // Version hint 1 on the ID; the default 0.5 equals ParameterValue::knobDefault.
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                        juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f),
                                                        0.5f);
}

std::unique_ptr<juce::AudioParameterBool> makeSwitchParameter (const char* id, const char* name)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, false);
}

// Only the treble knob's display name is chosen by the caller; no parameter is made here for the
// depth, bright or cabSimType IDs.
ParameterList createSharedParameters (const char* trebleName)
{
    namespace ids = ParameterIds;
    ParameterList list;

    const auto knob = [&list] (const char* id, const char* name) { list.push_back (makeKnobParameter (id, name)); };
    const auto button = [&list] (const char* id, const char* name) { list.push_back (makeSwitchParameter (id, name)); };

    knob (ids::input, "Input");
    button (ids::fx, "FX");
    knob (ids::drive, "Drive");
    knob (ids::bass, "Bass");
    knob (ids::middle, "Middle");
    knob (ids::trebble, trebleName);
    knob (ids::presence, "Presence");
    knob (ids::master, "Master");
    knob (ids::output, "Output");
    knob (ids::effectsOdDrive, "OD Drive");
    knob (ids::effectsOdTone, "OD Tone");
    knob (ids::effectsOdLevel, "OD Level");
    button (ids::effectsOdOn, "OD on");
    button (ids::effectsNgOn, "NG on");
    button (ids::leftRightInputSwitch, "Input L/R");
    knob (ids::effectsNgThreshold, "NG Threshold");
    button (ids::effectsDlyOn, "Delay On");
    knob (ids::effectsDlyTime, "Delay Time");
    knob (ids::effectsDlyFb, "Delay Feedback");
    knob (ids::effectsDlyMix, "Delay Mix");
    button (ids::effectsReverbOn, "Reverb On");
    knob (ids::effectsReverbTime, "Reverb Time");
    knob (ids::effectsReverbTone, "Reverb Tone");
    knob (ids::effectsReverbMix, "Reverb Mix");

    return list;
}

void insertParameterAfter (ParameterList& list, const char* id, std::unique_ptr<juce::RangedAudioParameter> parameter)
{
    auto position = std::find_if (list.begin(), list.end(),
                                  [id] (const auto& p) { return p->getParameterID() == id; });

    // The first parameter with a matching ID wins, and with no match the new one goes last.
    // Example: [input, fx, drive] with id "fx" becomes [input, fx, new, drive].
    list.insert (position != list.end() ? position + 1 : list.end(), std::move (parameter));
}
