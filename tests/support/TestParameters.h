#pragma once

#include "ParameterReader.h"
#include "ParameterTable.h"

#include <atomic>

// Readers of values a test holds itself, as the processor reads its parameters.
namespace TestParameters
{
    inline ParameterReader reader (const std::atomic<float>& value, const ParameterTable::Row& row)
    {
        return { value, row.minimum, row.maximum, row.defaultValue };
    }

    // With a knob's range and default.
    inline ParameterReader knob (const std::atomic<float>& value)
    {
        return reader (value, ParameterTable::knob ("knob", "Knob", ParameterSlot::drive));
    }
}
