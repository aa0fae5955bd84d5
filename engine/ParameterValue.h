#pragma once

#include <atomic>
#include <cmath>

// A parameter's raw value as the engine uses it. A host can store anything there, NaN and
// infinities included: a value that is not a number reads as the parameter's default, every
// other value is held to the parameter's range (an infinity to its end). Lock-free and
// allocation-free, for the audio thread.
struct ParameterValue
{
    static constexpr float knobDefault = 0.5f;
    static constexpr float switchDefault = 0.0f;

    static float sanitise (float value, float defaultValue, float maximum = 1.0f) noexcept
    {
        if (std::isnan (value))
            return defaultValue;

        return value < 0.0f ? 0.0f : (value > maximum ? maximum : value);
    }

    // The raw value read once, sanitised; whenMissing when there is no parameter.
    static float read (const std::atomic<float>* raw, float defaultValue, float whenMissing, float maximum = 1.0f) noexcept
    {
        return raw != nullptr ? sanitise (raw->load (std::memory_order_relaxed), defaultValue, maximum) : whenMissing;
    }

    // A parameter's plain value as the engine reads it, from the parameter's own default and
    // range (a JUCE RangedAudioParameter; every range here starts at 0).
    template <typename Parameter>
    static float sanitise (const Parameter& parameter, float value) noexcept
    {
        const auto& range = parameter.getNormalisableRange();
        return sanitise (value, range.convertFrom0to1 (parameter.getDefaultValue()), range.end);
    }

    ParameterValue() = delete;
};
