/*
 * Takes the parameter's range ends and its default, converted from normalised 0–1 into the range:
 * 0.5 over 0–10 gives 5.
 */
#include "ParameterReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

ParameterReader::ParameterReader (const juce::RangedAudioParameter& parameter, const std::atomic<float>* rawValue)
    : raw (rawValue)
{
    const auto& range = parameter.getNormalisableRange();
    minimum = range.start;
    maximum = range.end;
    defaultValue = range.convertFrom0to1 (parameter.getDefaultValue());
}
