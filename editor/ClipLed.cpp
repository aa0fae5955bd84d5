/*
 * Polls the level meter ten times a second and restarts a two-second fade of the lit LED whenever
 * channel 0's peak crosses the threshold.
 */
#include "ClipLed.h"

ClipLed::ClipLed (FFAU::LevelMeterSource& meterSource)
{
    setOn (true);
    startTimer (100);
    source = &meterSource;
}

ClipLed::~ClipLed()
{
    stopTimer();
}

void ClipLed::paint (juce::Graphics& g)
{
    OnOffLed::paint (g);
}

float ClipLed::peakToLevel (float peak) noexcept
{
    // Also catches NaN, which fails every comparison; a peak of 0.5 gives about -6.02 dB, which
    // stays dark.
    if (! (peak > 0.0f))
        return -100.0f;

    return juce::jmax (-100.0f, 20.0f * std::log10 (peak));
}

void ClipLed::timerCallback()
{
    if (onTick != nullptr)
        onTick();

    auto* meter = source.get();

    if (meter == nullptr || ! meter->checkNewDataFlag() || meter->getNumChannels() < 1)
        return;

    const auto level = peakToLevel (meter->getMaxOverallLevel (0));
    meter->clearMaxNum (0);

    if (lightsLed (level))
    {
        // fadeOut leaves the LED hidden, so each new flash cancels the running fade and shows it
        // again at full alpha before fading.
        animator.cancelAnimation (this, false);
        setVisible (true);
        setAlpha (1.0f);
        animator.fadeOut (this, 2000);
    }

    meter->resetNewDataFlag();
}
