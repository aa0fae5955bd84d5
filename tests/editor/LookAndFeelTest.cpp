/*
 * Tests pure drawing and lookup functions of the editor's look-and-feel classes without opening an
 * editor: knob frame names from a slider position, a shared colour table, fonts, combo box and
 * popup menu drawing, button fills and footswitches. Drawing is done into transparent images and
 * checked pixel by pixel, so any stray mark is a failure. The pedal knob test depends on embedded
 * frame images and skips itself when they are not in the build.
 */
#include "AmpLookAndFeel.h"
#include "CabMenuLookAndFeel.h"
#include "EditorImages.h"
#include "EffectsLookAndFeel.h"
#include "SmallPresetButtonLookAndFeed.h"

#include <gtest/gtest.h>

namespace
{
    // Cleared to transparent, so an alpha of 0 afterwards means nothing was drawn there.
    juce::Image blankImage (int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        return image;
    }

    bool isBlank (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;

        return true;
    }

    // Exact comparison of bounds and every pixel; one differing pixel makes the images different.
    bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }
}

TEST (LookAndFeel, FrameNamesFollowTheSliderPosition)
{
    struct Case { const char* prefix; float position; const char* expected; };
    // The expected names follow floor(position × 59) as a two-digit frame number: 0.5 × 59 = 29.5
    // gives 0029, 0.17 × 59 = 10.03 gives 0010.
    const Case cases[] {
        { "vintor_knob_00", 0.0f, "vintor_knob_0000_png" },
        { "vintor_knob_00", 0.5f, "vintor_knob_0029_png" },
        { "vintor_knob_00", 1.0f, "vintor_knob_0059_png" },
        { "PEDALKNOB00", 0.0f, "PEDALKNOB0000_png" },
        { "PEDALKNOB00", 0.5f, "PEDALKNOB0029_png" },
        { "PEDALKNOB00", 1.0f, "PEDALKNOB0059_png" },
        { "quon_knob00", 0.0f, "quon_knob0000_png" },
        { "quon_knob00", 0.5f, "quon_knob0029_png" },
        { "quon_knob00", 1.0f, "quon_knob0059_png" },
        // Truncated, not rounded: the last frame only at the very end, one step in shows frame 0.
        { "PEDALKNOB00", 0.9999f, "PEDALKNOB0058_png" },
        { "PEDALKNOB00", 0.01f, "PEDALKNOB0000_png" },
        { "PEDALKNOB00", 0.17f, "PEDALKNOB0010_png" },
    };

    EffectsLookAndFeel lookAndFeel;

    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.getFrameImageName (c.prefix, c.position), c.expected) << c.prefix << " at " << c.position;
}

TEST (LookAndFeel, FirstEditionKnobsUseItsPrefix)
{
    EXPECT_STREQ (AmpLookAndFeel::getAmpKnobPrefix(), "vintor_knob_00");
}

TEST (LookAndFeel, PanelColourTable)
{
    AmpLookAndFeel amp;
    SmallPresetButtonLookAndFeed small;
    CabMenuLookAndFeel cabMenu;

    // All three look-and-feels must give these five colours.
    const std::pair<int, juce::uint32> colours[] {
        { juce::ComboBox::backgroundColourId, 0xff111111 },
        { juce::PopupMenu::backgroundColourId, 0xff1a1a1a },
        { juce::ComboBox::outlineColourId, 0xff1a1a1a },
        { juce::ComboBox::textColourId, 0xfff2f2f2 },
        { juce::PopupMenu::textColourId, 0xfff2f2f2 },
    };

    // Cast to the common base so one loop covers three unrelated types.
    for (juce::LookAndFeel* lookAndFeel : { (juce::LookAndFeel*) &amp, (juce::LookAndFeel*) &small, (juce::LookAndFeel*) &cabMenu })
        for (const auto& [id, argb] : colours)
            EXPECT_EQ (lookAndFeel->findColour (id).getARGB(), argb) << std::hex << id;
}

TEST (LookAndFeel, FontsOfButtonsAndComboBoxes)
{
    AmpLookAndFeel amp;
    SmallPresetButtonLookAndFeed small;
    juce::TextButton button;
    juce::ComboBox box;

    EXPECT_FLOAT_EQ (amp.getTextButtonFont (button, 39).getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (small.getTextButtonFont (button, 16).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (amp.getComboBoxFont (box).getHeight(), 20.0f);
    EXPECT_EQ (amp.getComboBoxFont (box).getTypefaceName(), AmpLookAndFeelBase::getEmbeddedTypeface().getTypefaceName());

    juce::Label label;
    box.setSize (200, 39);
    // For a 200 × 39 box the expected label is (1, 1, 200, 37): one pixel off the top and bottom,
    // 39 − 2 = 37, with full width.
    amp.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 200, 37));
}

TEST (LookAndFeel, ComboBoxIsHalfTransparentWhileItsButtonIsDown)
{
    AmpLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setSize (20, 10);

    for (const bool down : { false, true })
    {
        auto image = blankImage (20, 10);
        {
            juce::Graphics g (image);
            lookAndFeel.drawComboBox (g, 20, 10, down, 0, 0, 20, 10, box);
        }

        const auto pixel = image.getPixelAt (10, 5);
        // Half alpha only while the button is down; the fill colour stays 0x111111, with 2 allowed
        // for rounding.
        EXPECT_EQ (pixel.getAlpha(), down ? 0x7f : 0xff);
        EXPECT_NEAR (pixel.getRed(), 0x11, 2);
        EXPECT_NEAR (pixel.getGreen(), 0x11, 2);
        EXPECT_NEAR (pixel.getBlue(), 0x11, 2);
        // No outline and no arrow: the whole box is one fill.
        EXPECT_EQ (image.getPixelAt (0, 0), pixel);
        EXPECT_EQ (image.getPixelAt (19, 9), pixel);
    }
}

TEST (LookAndFeel, PopupSeparatorIsOneLineInsetFivePixels)
{
    AmpLookAndFeel lookAndFeel;

    // Item height -> row of the line below the item's top.
    const std::pair<int, int> cases[] { { 11, 5 }, { 12, 6 }, { 10, 4 }, { 7, 3 }, { 1, 0 } };

    for (const auto& [height, row] : cases)
    {
        const juce::Rectangle<int> area (3, 2, 40, height);
        auto image = blankImage (50, 20);
        {
            juce::Graphics g (image);
            lookAndFeel.drawPopupMenuItem (g, area, true, true, false, false, false, "ignored", {}, nullptr, nullptr);
        }

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // With the area at x 3 and width 40, the line must cover x 8 to 37, five pixels in
                // from each side.
                const auto onLine = y == area.getY() + row && x >= area.getX() + 5 && x < area.getRight() - 5;
                // Every pixel off the line must stay transparent, so the separator draws no text
                // and no other mark.
                EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), onLine ? 0x4c : 0)
                    << "height " << height << " at " << x << "," << y;
            }
        }
    }
}

TEST (LookAndFeel, TickedPopupItemLooksUnticked)
{
    AmpLookAndFeel lookAndFeel;
    const juce::Rectangle<int> area (0, 0, 160, 24);

    for (const bool highlighted : { false, true })
    {
        // Drawn once unticked and once ticked; equal images mean the tick draws nothing extra.
        juce::Image images[2] { blankImage (160, 24), blankImage (160, 24) };

        for (int ticked = 0; ticked < 2; ++ticked)
        {
            juce::Graphics g (images[ticked]);
            lookAndFeel.drawPopupMenuItem (g, area, false, true, highlighted, ticked == 1, false, "4x12 Closed", {}, nullptr, nullptr);
        }

        EXPECT_TRUE (sameImage (images[0], images[1]));
        // The item itself must still be drawn.
        EXPECT_FALSE (isBlank (images[0]));
    }
}

TEST (LookAndFeel, DisabledTextButtonDrawsAtHalfAlpha)
{
    AmpLookAndFeel lookAndFeel;
    juce::TextButton button;
    button.setSize (40, 20);

    juce::uint8 alpha[2] {};

    for (const bool enabled : { true, false })
    {
        button.setEnabled (enabled);
        auto image = blankImage (40, 20);
        {
            juce::Graphics g (image);
            lookAndFeel.drawButtonBackground (g, button, juce::Colour (0xff111111), false, false);
        }
        // Index 0 holds the enabled alpha, index 1 the disabled one.
        alpha[enabled ? 0 : 1] = image.getPixelAt (20, 10).getAlpha();
    }

    EXPECT_EQ (alpha[0], 0xff);
    EXPECT_NEAR (alpha[1], 0x80, 1);
}

TEST (LookAndFeel, PressedAndHoveredButtonsAreContrasted)
{
    AmpLookAndFeel lookAndFeel;
    juce::TextButton button;
    button.setSize (40, 20);

    auto centreColour = [&] (bool highlighted, bool down)
    {
        auto image = blankImage (40, 20);
        {
            juce::Graphics g (image);
            lookAndFeel.drawButtonBackground (g, button, juce::Colour (0xff111111), highlighted, down);
        }
        return image.getPixelAt (20, 10);
    };

    // The plain fill is the given colour at 90 % saturation; hover contrasts it by 0.05, and being
    // down contrasts by 0.2 whether or not it is also hovered.
    const auto base = juce::Colour (0xff111111).withMultipliedSaturation (0.9f);
    EXPECT_EQ (centreColour (false, false), base);
    EXPECT_EQ (centreColour (true, false), base.contrasting (0.05f));
    EXPECT_EQ (centreColour (false, true), base.contrasting (0.2f));
    EXPECT_EQ (centreColour (true, true), base.contrasting (0.2f));
}

TEST (LookAndFeel, FootswitchesDrawNothing)
{
    EffectsLookAndFeel lookAndFeel;
    juce::ToggleButton footswitch;
    footswitch.setSize (120, 75);

    for (const bool on : { false, true })
    {
        footswitch.setToggleState (on, juce::dontSendNotification);
        auto image = blankImage (120, 75);
        {
            juce::Graphics g (image);
            lookAndFeel.drawToggleButton (g, footswitch, true, true);
        }
        // Blank in both toggle states.
        EXPECT_TRUE (isBlank (image));
    }
}

TEST (LookAndFeel, PedalKnobDrawsItsFrameImageAtNaturalSize)
{
    const auto frame = EditorImages::fromResourceName ("PEDALKNOB0029_png");

    // Without this embedded frame the comparison below has no reference.
    if (frame.isNull())
        GTEST_SKIP() << "pedal knob frames are not embedded in this build";

    EffectsLookAndFeel lookAndFeel;
    juce::Slider knob;
    knob.setBounds (0, 0, 40, 40);

    auto drawn = blankImage (40, 40);
    {
        juce::Graphics g (drawn);
        // Drawn at (5, 5) in a 30 × 30 area at position 0.5, yet it must equal frame 0029 placed
        // at (0, 0) at its own size, so the given position and size are not applied.
        lookAndFeel.drawRotarySlider (g, 5, 5, 30, 30, 0.5f, 0.0f, 1.0f, knob);
    }

    auto expected = blankImage (40, 40);
    {
        juce::Graphics g (expected);
        g.drawImageAt (frame, 0, 0);
    }

    EXPECT_TRUE (sameImage (drawn, expected));
}
