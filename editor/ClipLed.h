#pragma once

#include "OnOffLed.h"

#include <LevelMeterSource.h>

#include <functional>

// The input clip LED: flashes and fades out whenever the measured input went above -6 dBFS.
class ClipLed : public OnOffLed,
                private juce::Timer
{
public:
    explicit ClipLed (FFAU::LevelMeterSource& meterSource);
    ~ClipLed() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    // Level in dB of a linear peak: -100 for silence, for anything lower and for no number.
    static float peakToLevel (float peak) noexcept;
    // A level lights the LED only above -6 dBFS.
    static bool lightsLed (float level) noexcept   { return level > -6.0f; }

    const juce::ComponentAnimator& getAnimator() const noexcept { return animator; }

    // Runs after every look at the meter (message thread, ten times a second), so an owner can
    // look in the same tick at what else the audio side may have moved.
    std::function<void()> onTick;

private:
    juce::ComponentAnimator animator;
    juce::WeakReference<FFAU::LevelMeterSource> source;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipLed)
};
