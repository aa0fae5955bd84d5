#pragma once

#include "ParameterReader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// A parameter read once per block and moved to its new value sample by sample, so that a step of
// a knob or a switch becomes a short linear ramp instead of a jump. Each reader keeps its own
// ramp: the audio thread that runs its owner alone moves it, nothing is allocated or locked.
// A value that stays put reads exactly as the plain reader does (the ramp ends on the value
// itself), so fixed settings sound as they would without smoothing. Until prepared, or at a
// rate of 0, every change takes effect at once.
//
// The ramp can also follow a target the owner works out itself (a switch's 0 or 1, a path's
// share in a cross-fade): beginBlock (target).
class SmoothedReader
{
public:
    // How long a ramp from one value to another takes.
    static constexpr double rampSeconds = 0.01;

    SmoothedReader() = default;

    // From a plain reader, so that builders hand stages their readers as before.
    SmoothedReader (const ParameterReader& readerToUse) noexcept : reader (readerToUse)
    {
        ramp.setCurrentAndTargetValue (reader.read());
    }

    SmoothedReader& operator= (const ParameterReader& readerToUse) noexcept
    {
        reader = readerToUse;
        ramp.setCurrentAndTargetValue (reader.read());
        return *this;
    }

    // Sets the ramp's length for the rate and starts at the parameter's current value, or at
    // `startValue` for a ramp that follows the owner's targets (over `seconds`, for a value
    // that needs a longer ramp).
    void prepare (double sampleRate) noexcept                  { prepare (sampleRate, reader.read()); }

    void prepare (double sampleRate, float startValue, double seconds = rampSeconds) noexcept
    {
        ramp.reset (sampleRate > 0.0 ? (int) std::floor (seconds * sampleRate) : 0);
        ramp.setCurrentAndTargetValue (startValue);
    }

    // Reads the parameter for the coming block and returns the value the block starts from.
    float beginBlock() noexcept                   { return beginBlock (reader.read()); }

    float beginBlock (float target) noexcept
    {
        ramp.setTargetValue (target);
        return ramp.getCurrentValue();
    }

    // Jumps to the value at once.
    void jumpTo (float value) noexcept            { ramp.setCurrentAndTargetValue (value); }

    // True while the value is still on its way; then next() gives it sample by sample.
    bool isRamping() const noexcept               { return ramp.isSmoothing(); }

    // The value for the next sample.
    float next() noexcept                         { return ramp.getNextValue(); }

    // Moves the ramp on by numSamples and returns where it is then.
    float skip (int numSamples) noexcept          { return ramp.skip (numSamples); }

    float getCurrent() const noexcept             { return ramp.getCurrentValue(); }
    float getTarget() const noexcept              { return ramp.getTargetValue(); }

    // The plain reading of the parameter, for any thread.
    float read() const noexcept                   { return reader.read(); }
    bool hasParameter() const noexcept            { return reader.hasParameter(); }
    const ParameterReader& getReader() const noexcept { return reader; }
    const std::atomic<float>* getSource() const noexcept { return reader.getSource(); }

private:
    ParameterReader reader;
    juce::LinearSmoothedValue<float> ramp;
};
