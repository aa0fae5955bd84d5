#pragma once

#include "SmoothedReader.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Takes a part of the signal path in or out with a short cross-fade between what the part makes
// of a block and the block as it came in (the ramp of SmoothedReader). While the part is in and
// no fade runs it processes as it would without the switch, and while it is out it does not run
// at all. The copy of the input the fade needs is made at preparation, nothing on the audio
// thread allocates; a block longer than the prepared size switches at once.
//
// A part that rings on after its input (a delay, a reverb) can instead take its input faded in
// when it comes in, so that what it rings with starts softly too; going out, its output fades.
class PathSwitch
{
public:
    PathSwitch() = default;

    enum class Entry { outputFadesIn, inputFadesIn };

    // Sizes the copy of the input (allocates) and starts in or out as `in` says, with no fade.
    void prepare (double sampleRate, int maximumBlockSize, int numChannels, bool in, Entry entry = Entry::outputFadesIn);

    // Runs process() over the first numChannels of the buffer if the part is in the path or
    // fading, and blends: in the path after the fade, `in` true. Returns true when the part ran.
    template <typename Process>
    bool run (juce::AudioBuffer<float>& buffer, bool in, Process&& process)
    {
        share.beginBlock (in ? 1.0f : 0.0f);

        const auto numSamples = buffer.getNumSamples();
        const auto numChannels = juce::jmin (buffer.getNumChannels(), dry.getNumChannels());

        if (share.isRamping() && (numSamples > dry.getNumSamples() || numChannels < 1))
            share.jumpTo (in ? 1.0f : 0.0f);

        if (! share.isRamping())
        {
            if (share.getTarget() > 0.5f)
                process();

            return share.getTarget() > 0.5f;
        }

        for (int channel = 0; channel < numChannels; ++channel)
            dry.copyFrom (channel, 0, buffer, channel, 0, numSamples);

        const auto fadesInput = entry == Entry::inputFadesIn && in;

        if (fadesInput)
            fadeInput (buffer, numChannels, numSamples);

        process();
        blend (buffer, numChannels, numSamples, fadesInput);
        return true;
    }

    // True once the part is out of the path and its fade is over.
    bool isOut() const noexcept     { return ! share.isRamping() && share.getTarget() < 0.5f; }

    // True while a fade runs.
    bool isFading() const noexcept  { return share.isRamping(); }

private:
    // The input times the ramp the blend will follow.
    void fadeInput (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    // Output x share + input x (1 - share); with the input faded in, the output as it is.
    void blend (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, bool inputFaded) noexcept;

    SmoothedReader share;
    juce::AudioBuffer<float> dry;
    Entry entry = Entry::outputFadesIn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PathSwitch)
};
