/*
 * Tests the clip LED's rule of lighting only for levels strictly above -6 dB, its conversion of a
 * peak to decibels with a floor of -100, and what one timer callback does to the LED and to its
 * level source. Peaks are fed through the source's measureBlock, then timerCallback is called by
 * hand instead of from a timer. The last test checks that the plain on/off LED draws nothing while
 * off.
 */
#include "ClipLed.h"
#include "EditorTestSupport.h"

#include <cmath>

namespace
{
    // One non-zero sample in an otherwise silent block, so the block's peak is exactly the given
    // value.
    void measure (FFAU::LevelMeterSource& source, float peak)
    {
        juce::AudioBuffer<float> block (1, 64);
        block.clear();
        block.setSample (0, 10, peak);
        source.measureBlock (block);
    }

    float gainForLevel (double decibels)
    {
        // Decibels to linear gain: -5.99 dB gives about 0.5018 and -6.01 dB about 0.5006, just
        // either side of -6 dB.
        return (float) std::pow (10.0, decibels / 20.0);
    }
}

TEST (ClipLed, LightsOnlyAboveMinusSixDecibels)
{
    // The threshold is exclusive: exactly -6 dB stays dark.
    EXPECT_FALSE (ClipLed::lightsLed (-6.0f));
    EXPECT_TRUE (ClipLed::lightsLed (-5.99f));
    EXPECT_FALSE (ClipLed::lightsLed (-100.0f));

    // Zero, negative, NaN and very small peaks all give the -100 floor; 1e-7 would be -140 dB.
    EXPECT_FLOAT_EQ (ClipLed::peakToLevel (0.0f), -100.0f);
    EXPECT_FLOAT_EQ (ClipLed::peakToLevel (-1.0f), -100.0f);
    EXPECT_FLOAT_EQ (ClipLed::peakToLevel (std::nanf ("")), -100.0f);
    EXPECT_FLOAT_EQ (ClipLed::peakToLevel (1.0e-7f), -100.0f);
    EXPECT_NEAR (ClipLed::peakToLevel (1.0f), 0.0f, 1.0e-6f);
}

TEST (ClipLed, MeasuredPeaksFlashTheLed)
{
    struct Case { float peak; bool lights; };
    const Case cases[] {
        { gainForLevel (-5.99), true },
        { gainForLevel (-6.01), false },
        { 0.5f, false },            // -6.02 dB
        { 1.0f, true },
        { 0.0f, false },            // silence: -100 dB
    };

    for (const auto& c : cases)
    {
        FFAU::LevelMeterSource source;
        ClipLed led (source);
        // The LED starts switched on.
        EXPECT_TRUE (led.getOn());

        // A visible, half-faded LED shows whether the callback touched it.
        led.setVisible (true);
        led.setAlpha (0.25f);

        measure (source, c.peak);
        led.timerCallback();

        // A lit LED hides itself and its alpha goes back to 1; an unlit one is left as it was.
        EXPECT_EQ (led.isVisible(), ! c.lights) << c.peak;
        EXPECT_NEAR (led.getAlpha(), c.lights ? 1.0f : 0.25f, 0.01f) << c.peak;
        // The maximum is consumed and the new-data flag cleared either way.
        EXPECT_LE (source.getMaxOverallLevel (0), 0.0f) << c.peak;
        EXPECT_FALSE (source.checkNewDataFlag()) << c.peak;
    }
}

TEST (ClipLed, WithoutNewDataNothingIsTouched)
{
    FFAU::LevelMeterSource source;
    ClipLed led (source);

    measure (source, 1.0f);
    source.resetNewDataFlag();
    led.setVisible (true);
    led.setAlpha (0.25f);

    led.timerCallback();

    // Without the new-data flag the maximum is not consumed.
    EXPECT_FLOAT_EQ (source.getMaxOverallLevel (0), 1.0f);
    EXPECT_TRUE (led.isVisible());
    EXPECT_NEAR (led.getAlpha(), 0.25f, 0.01f);
}

TEST (ClipLed, SourceGoneBeforeTheLed)
{
    auto source = std::make_unique<FFAU::LevelMeterSource>();
    ClipLed led (*source);
    measure (*source, 1.0f);
    // The source is destroyed before the callback; the LED must then leave itself as it is.
    source.reset();

    led.setVisible (true);
    led.timerCallback();
    EXPECT_TRUE (led.isVisible());
}

TEST (ClipLed, FadesOutOnScreenAndRestartsOnTheNextClip)
{
    FFAU::LevelMeterSource source;
    juce::Component window;
    window.setSize (100, 100);
    window.setOpaque (true);
    ClipLed led (source);
    window.addAndMakeVisible (led);
    led.setBounds (10, 10, 22, 22);
    window.addToDesktop (0);
    window.setVisible (true);
    // The fade needs the LED on screen, so the test waits until it is showing.
    ASSERT_TRUE (EditorTest::pumpUntil ([&] { return led.isShowing(); }));

    measure (source, 1.0f);
    led.timerCallback();

    // The LED itself is hidden at once; a snapshot of it takes its place and fades.
    EXPECT_FALSE (led.isVisible());
    EXPECT_TRUE (led.getAnimator().isAnimating());

    // While fading, quiet blocks leave the fade running.
    measure (source, 0.1f);
    led.timerCallback();
    EXPECT_TRUE (led.getAnimator().isAnimating());
    EXPECT_FALSE (led.isVisible());

    // The next clip shows the LED again and starts a new fade from full opacity.
    led.setAlpha (0.5f);
    measure (source, 1.0f);
    led.timerCallback();
    EXPECT_FLOAT_EQ (led.getAlpha(), 1.0f);
    EXPECT_TRUE (led.getAnimator().isAnimating());
    EXPECT_FALSE (led.isVisible());

    window.removeFromDesktop();
}

TEST (OnOffLed, DrawsItsImageOnlyWhileOn)
{
    OnOffLed led;
    led.setSize (22, 22);
    EXPECT_FALSE (led.getOn());

    // Switched off, every pixel of the 22 × 22 LED stays fully transparent.
    auto image = led.createComponentSnapshot (led.getLocalBounds());
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);

    led.setOn (true);
    EXPECT_TRUE (led.getOn());
    image = led.createComponentSnapshot (led.getLocalBounds());
    EXPECT_GT (image.getPixelAt (11, 11).getAlpha(), 0);
}
