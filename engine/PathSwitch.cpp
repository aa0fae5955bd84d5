/*
 * Sizes the switch and implements the per-sample input fade and dry/wet blend that run() uses
 * while a cross-fade is under way.
 */
#include "PathSwitch.h"

void PathSwitch::prepare (double sampleRate, int maximumBlockSize, int numChannels, bool in, Entry entryToUse)
{
    entry = entryToUse;
    // Negative sizes become 0, and with no channels or samples held run() switches at once.
    dry.setSize (juce::jmax (0, numChannels), juce::jmax (0, maximumBlockSize));
    dry.clear();
    share.prepare (sampleRate, in ? 1.0f : 0.0f);
}

void PathSwitch::fadeInput (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    // Works on a copy so the shared ramp does not advance; blend() then walks the same values.
    auto ramp = share;
    auto* const* samples = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = ramp.next();

        for (int channel = 0; channel < numChannels; ++channel)
            samples[channel][i] *= s;
    }
}

void PathSwitch::blend (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, bool inputFaded) noexcept
{
    auto* const* wet = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = share.next();
        const auto wetShare = inputFaded ? 1.0f : s;

        for (int channel = 0; channel < numChannels; ++channel)
            wet[channel][i] = wet[channel][i] * wetShare + dry.getReadPointer (channel)[i] * (1.0f - s);
    }
}
