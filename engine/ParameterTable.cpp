/*
 * Holds each edition's host parameter rows and builds the host layout from them. shared() yields
 * the common rows, insertAfter adds an edition's own rows in place, and createLayout turns each
 * row into a JUCE parameter in row order. The find overloads look rows up by ID or slot.
 */
#include "ParameterTable.h"

#include "Parameters.h"

#include <algorithm>
#include <cstring>

ParameterTable::ParameterTable (std::vector<Row> rowsToUse)
    : rows (std::move (rowsToUse))
{
}

ParameterTable::Row ParameterTable::knob (const char* id, const char* name, ParameterSlot slot) noexcept
{
    // The braces follow Row's field order: minimum, maximum, step, default, so swapping them
    // silently changes the range.
    return { id, name, 0.0f, 1.0f, 0.01f, 0.5f, slot };
}

ParameterTable::Row ParameterTable::toggle (const char* id, const char* name, ParameterSlot slot) noexcept
{
    return { id, name, 0.0f, 1.0f, 1.0f, 0.0f, slot };
}

ParameterTable ParameterTable::shared (const char* trebleName)
{
    namespace ids = ParameterIds;
    using Slot = ParameterSlot;

    // Rows appear here in host order; slots not listed, such as depth and cabSimType, have no row
    // until an edition inserts one.
    return ParameterTable ({
        knob (ids::input, "Input", Slot::input),
        toggle (ids::fx, "FX", Slot::fx),
        knob (ids::drive, "Drive", Slot::drive),
        knob (ids::bass, "Bass", Slot::bass),
        knob (ids::middle, "Middle", Slot::middle),
        knob (ids::trebble, trebleName, Slot::trebble),
        knob (ids::presence, "Presence", Slot::presence),
        knob (ids::master, "Master", Slot::master),
        knob (ids::output, "Output", Slot::output),
        knob (ids::effectsOdDrive, "OD Drive", Slot::effectsOdDrive),
        knob (ids::effectsOdTone, "OD Tone", Slot::effectsOdTone),
        knob (ids::effectsOdLevel, "OD Level", Slot::effectsOdLevel),
        toggle (ids::effectsOdOn, "OD on", Slot::effectsOdOn),
        toggle (ids::effectsNgOn, "NG on", Slot::effectsNgOn),
        toggle (ids::leftRightInputSwitch, "Input L/R", Slot::leftRightInputSwitch),
        knob (ids::effectsNgThreshold, "NG Threshold", Slot::effectsNgThreshold),
        toggle (ids::effectsDlyOn, "Delay On", Slot::effectsDlyOn),
        knob (ids::effectsDlyTime, "Delay Time", Slot::effectsDlyTime),
        knob (ids::effectsDlyFb, "Delay Feedback", Slot::effectsDlyFb),
        knob (ids::effectsDlyMix, "Delay Mix", Slot::effectsDlyMix),
        toggle (ids::effectsReverbOn, "Reverb On", Slot::effectsReverbOn),
        knob (ids::effectsReverbTime, "Reverb Time", Slot::effectsReverbTime),
        knob (ids::effectsReverbTone, "Reverb Tone", Slot::effectsReverbTone),
        knob (ids::effectsReverbMix, "Reverb Mix", Slot::effectsReverbMix),
    });
}

ParameterTable& ParameterTable::insertAfter (const char* id, const Row& row)
{
    auto position = std::find_if (rows.begin(), rows.end(), [id] (const Row& r) { return std::strcmp (r.id, id) == 0; });
    // When the ID is absent the row goes at the end; with duplicate IDs it follows the first
    // match. Returning *this lets insertions chain.
    rows.insert (position != rows.end() ? position + 1 : rows.end(), row);
    return *this;
}

const ParameterTable::Row* ParameterTable::find (juce::StringRef id) const noexcept
{
    // A linear scan returning the first match, so a duplicate ID or slot hides any later row.
    for (const auto& row : rows)
        if (id == juce::StringRef (row.id))
            return &row;

    return nullptr;
}

const ParameterTable::Row* ParameterTable::find (ParameterSlot slot) const noexcept
{
    for (const auto& row : rows)
        if (row.slot == slot)
            return &row;

    return nullptr;
}

juce::AudioProcessorValueTreeState::ParameterLayout ParameterTable::createLayout() const
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& row : rows)
    {
        // Every parameter gets version 1 of its ID.
        const juce::ParameterID id { row.id, 1 };

        // A 0 to 1 row in whole steps becomes a bool parameter that is on by default when its
        // default is at least 0.5; every other row becomes a float over its own range and step.
        if (row.isSwitch())
            layout.add (std::make_unique<juce::AudioParameterBool> (id, row.name, row.defaultValue >= 0.5f));
        else
            layout.add (std::make_unique<juce::AudioParameterFloat> (id, row.name,
                                                                     juce::NormalisableRange<float> (row.minimum, row.maximum, row.step),
                                                                     row.defaultValue));
    }

    return layout;
}
