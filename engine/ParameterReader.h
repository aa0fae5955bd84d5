#pragma once

#include <atomic>
#include <cmath>

namespace juce { class RangedAudioParameter; }

// A parameter as the engine reads it: the tree's raw value with the range and default of the
// parameter the tree holds. A host can store anything there, NaN and infinities included: a value
// that is not a number reads as the default, every other value is held to the range (an infinity
// to its end). Lock-free and allocation-free, for the audio thread. A reader of no parameter
// reads 0.
class ParameterReader
{
public:
    ParameterReader() = default;

    ParameterReader (const std::atomic<float>& value, float minimumValue, float maximumValue, float defaultToUse) noexcept
        : raw (&value), minimum (minimumValue), maximum (maximumValue), defaultValue (defaultToUse)
    {
    }

    // The parameter's own range and default; without a raw value it only sanitises.
    explicit ParameterReader (const juce::RangedAudioParameter& parameter, const std::atomic<float>* rawValue = nullptr);

    // The raw value read once, sanitised.
    float read() const noexcept
    {
        return raw != nullptr ? sanitise (raw->load (std::memory_order_relaxed)) : 0.0f;
    }

    float sanitise (float value) const noexcept
    {
        if (std::isnan (value))
            return defaultValue;

        return value < minimum ? minimum : (value > maximum ? maximum : value);
    }

    // The raw value as stored, for a reader that maps values outside the range itself.
    float load() const noexcept
    {
        return raw != nullptr ? raw->load (std::memory_order_relaxed) : 0.0f;
    }

    bool hasParameter() const noexcept                   { return raw != nullptr; }
    float getDefault() const noexcept                    { return defaultValue; }
    const std::atomic<float>* getSource() const noexcept { return raw; }

private:
    const std::atomic<float>* raw = nullptr;
    float minimum = 0.0f, maximum = 0.0f, defaultValue = 0.0f;
};
