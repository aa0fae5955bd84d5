/*
 * Draws the panel's controls. Rotary knobs are frame images chosen by slider position, toggle
 * buttons are the edition's switch images, and buttons, combo boxes and menu bars are flat fills.
 * Popup-menu items get centred text. The knob prefix and switch images come from the current
 * editor edition on every draw, and an image that fails to load is replaced by a shape drawn by
 * EditorImages. The constructor installs the panel colours, which the combo box, menu bar and menu
 * item drawing read back with findColour.
 */
#include "AmpLookAndFeel.h"

#include "EditorEdition.h"
#include "EditorImages.h"

#include <cmath>

AmpLookAndFeel::AmpLookAndFeel()
{
    setPanelColours (*this);
}

void AmpLookAndFeel::setPanelColours (juce::LookAndFeel& lookAndFeel)
{
    lookAndFeel.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff111111));
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff1a1a1a));
    lookAndFeel.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff1a1a1a));
    lookAndFeel.setColour (juce::ComboBox::textColourId, juce::Colour (0xfff2f2f2));
    lookAndFeel.setColour (juce::PopupMenu::textColourId, juce::Colour (0xfff2f2f2));
}

const char* AmpLookAndFeel::getAmpKnobPrefix()
{
    return getEditorEdition().getAmpKnobPrefix();
}

void AmpLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Inset by half a pixel, so a one-pixel stroke along the edge lands on whole pixels.
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f, 0.5f);

    // Focus raises saturation to 1.3 instead of 0.9, and a disabled button gets half alpha. For
    // example, a disabled button without focus gets 0.9 and 0.5.
    auto baseColour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                      .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Pressing moves the colour further toward its contrast (0.2) than hovering does (0.05).
    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        baseColour = baseColour.contrasting (shouldDrawButtonAsDown ? 0.2f : 0.05f);

    g.setColour (baseColour);
    g.fillRect (bounds);

    // A one-pixel outline in the combo-box outline colour, with a half-pixel line in a fixed
    // translucent colour drawn over it.
    g.setColour (button.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (bounds, 1.0f);

    g.setColour (juce::Colour (0x4400ffd8));
    g.drawRect (bounds, 0.5f);
}

juce::Font AmpLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return getEmbeddedTypeface().withHeight (20.0f);
}

void AmpLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Only the focus outline is drawn by code. The switch image is drawn at the top-left at its
    // own size and is not scaled to the bounds.
    if (button.hasKeyboardFocus (true))
    {
        g.setColour (button.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, button.getWidth(), button.getHeight(), 1);
    }

    const auto isOn = button.getToggleState();
    const auto image = getEditorEdition().getSwitchImage (isOn);

    if (image.isValid())
        g.drawImageAt (image, 0, 0);
    else
        EditorImages::drawMissingSwitch (g, button.getLocalBounds().toFloat(), isOn);
}

void AmpLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                        bool isSeparator, bool isActive, bool isHighlighted, bool, bool hasSubMenu,
                                        const juce::String& text, const juce::String& shortcutKeyText,
                                        const juce::Drawable*, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        // Example: a 10-pixel area gives c = lrint(4.5) = 4 (ties round to even), so the one-pixel
        // line sits 4 pixels down. jmin(1, h - c) keeps the line inside the area.
        const auto h = area.getHeight();
        const auto c = juce::jmin (h, (int) std::lrint ((double) h * 0.5 - 0.5));

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x4c));
        // The line is inset 5 pixels at each side, and jmax keeps the width from going negative on
        // areas narrower than 10 pixels.
        g.fillRect (area.getX() + 5, area.getY() + c, juce::jmax (0, area.getWidth() - 10), juce::jmin (1, h - c));
        return;
    }

    // A colour passed by the caller wins over the menu's text colour.
    const auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    // Only an item that is both active and highlighted gets the dark fill and the highlighted text
    // colour. Inactive items are drawn at half alpha.
    if (isHighlighted && isActive)
    {
        g.setColour (juce::Colour (0xff1a1a1a));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    auto font = getPopupMenuFont();
    // Caps the font so its height fits the row with 30% to spare; a 26-pixel row allows at most 20
    // pixels.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    if (hasSubMenu)
    {
        // Sized from the uncapped menu font's ascent. The arrow takes a strip of that width from
        // the right of the row and is drawn as a two-segment chevron centred on the row.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    // Three more pixels at the right keep the text off the edge or the arrow.
    r.removeFromRight (3);
    // Shortcut text, if any, is drawn right-aligned over the same rectangle, in a font 75% as
    // tall.
    g.drawFittedText (text, r, juce::Justification::centred, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void AmpLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent& menuBar)
{
    // Uses the combo-box background colour, so the menu bar matches the combo boxes.
    g.setColour (findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (0, 0, menuBar.getWidth(), menuBar.getHeight());
}

void AmpLookAndFeel::drawComboBox (juce::Graphics& g, int, int, bool isButtonDown, int, int, int, int, juce::ComboBox& box)
{
    auto colour = findColour (juce::ComboBox::backgroundColourId);

    // A pressed box fills with the background colour at alpha 0x7f.
    if (isButtonDown)
        colour = colour.withAlpha ((juce::uint8) 0x7f);

    g.setColour (colour);
    g.fillRect (0, 0, box.getWidth(), box.getHeight());
}

juce::Font AmpLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return getEmbeddedTypeface().withHeight (20.0f);
}

void AmpLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label spans the box from x = 1, one pixel in from top and bottom. No arrow space is
    // kept, since drawComboBox draws no arrow.
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void AmpLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float, float, juce::Slider&)
{
    // sliderPos runs from 0 to 1 and picks one of 60 frames; for example, 0.5 gives frame 29.
    const auto name = getFrameImageName (getAmpKnobPrefix(), sliderPos);
    const auto image = EditorImages::fromResourceName (name.c_str());

    // The image is drawn at the origin at its own size, ignoring x, y, width and height. Those are
    // used only by drawMissingKnob.
    if (image.isValid())
        g.drawImageAt (image, 0, 0);
    else
        EditorImages::drawMissingKnob (g, juce::Rectangle<int> (x, y, width, height).toFloat(), sliderPos);
}
