#pragma once

#include "ParameterSlot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Every fact about an edition's host parameters, one row each, in host order. The processor
// creates the parameters from the rows and keeps a reader of each in the row's slot.
class ParameterTable
{
public:
    struct Row
    {
        const char* id;
        const char* name;
        float minimum, maximum, step, defaultValue;
        ParameterSlot slot;

        // Off or on: 0 to 1 in whole steps.
        bool isSwitch() const noexcept { return minimum == 0.0f && maximum == 1.0f && step == 1.0f; }
    };

    // A knob: 0 to 1 in steps of 0.01, 0.5 by default.
    static Row knob (const char* id, const char* name, ParameterSlot slot) noexcept;

    // A switch, off by default.
    static Row toggle (const char* id, const char* name, ParameterSlot slot) noexcept;

    // The rows both editions have, in the first edition's host order; the display name of the
    // treble knob is the edition's.
    static ParameterTable shared (const char* trebleName);

    // Puts a row right after the one with the given ID (at the end when there is none).
    ParameterTable& insertAfter (const char* id, const Row& row);

    const std::vector<Row>& getRows() const noexcept { return rows; }

    // The row of an ID or a slot, or none.
    const Row* find (juce::StringRef id) const noexcept;
    const Row* find (ParameterSlot slot) const noexcept;

    // One host parameter per row, in host order.
    juce::AudioProcessorValueTreeState::ParameterLayout createLayout() const;

private:
    explicit ParameterTable (std::vector<Row> rowsToUse);

    std::vector<Row> rows;
};
