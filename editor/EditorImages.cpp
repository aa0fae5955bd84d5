/*
 * Looks up embedded image data by resource name or by source file name and decodes it through
 * JUCE's image cache. The draw functions paint flat shapes used when those lookups come back
 * invalid.
 */
#include "EditorImages.h"

#include "EmbeddedResources.h"

namespace EditorImages
{
    juce::Image fromResourceName (const char* resourceName)
    {
        int size = 0;

        // Both a null pointer and a zero size count as missing and give an invalid image.
        if (const auto* data = BinaryData::getNamedResource (resourceName, size); data != nullptr && size > 0)
            return juce::ImageCache::getFromMemory (data, size);

        return {};
    }

    juce::Image fromSourceFile (const juce::String& sourceFileName)
    {
        auto name = sourceFileName;
        int size = 0;

        if (const auto* data = getEmbeddedResource (name, size); data != nullptr && size > 0)
            return juce::ImageCache::getFromMemory (data, size);

        return {};
    }

    void drawMissingKnob (juce::Graphics& g, juce::Rectangle<float> area, float sliderPos)
    {
        const auto knob = area.reduced (area.getWidth() * 0.12f);
        g.setColour (juce::Colour (0xff2a2a2a));
        g.fillEllipse (knob);
        g.setColour (juce::Colour (0xffb8b8b8));
        g.drawEllipse (knob, 1.5f);

        // Maps the position onto a 270-degree sweep measured clockwise from straight up: 0 gives
        // -135 degrees, 0.5 points straight up and 1 gives +135. Values outside 0..1 are clamped
        // first.
        const auto angle = juce::MathConstants<float>::pi * (-0.75f + 1.5f * juce::jlimit (0.0f, 1.0f, sliderPos));
        const auto centre = knob.getCentre();
        const auto radius = knob.getWidth() * 0.42f;
        g.drawLine ({ centre, centre.getPointOnCircumference (radius, angle) }, 2.0f);
    }

    void drawMissingSwitch (juce::Graphics& g, juce::Rectangle<float> area, bool isOn)
    {
        // A plate 40% wide and 70% high, centred in the area: a 120 x 75 area gives 48 x 52.5. The
        // lever fills the upper half when on and the lower half when off.
        const auto plate = area.withSizeKeepingCentre (area.getWidth() * 0.4f, area.getHeight() * 0.7f);
        g.setColour (juce::Colour (0xff2a2a2a));
        g.fillRoundedRectangle (plate, 3.0f);
        g.setColour (juce::Colour (0xffb8b8b8));
        const auto lever = isOn ? plate.withHeight (plate.getHeight() * 0.5f)
                                : plate.withTrimmedTop (plate.getHeight() * 0.5f);
        g.fillRoundedRectangle (lever.reduced (2.0f), 2.0f);
    }

    void drawMissingLed (juce::Graphics& g, juce::Rectangle<float> area)
    {
        g.setColour (juce::Colour (0xffe83a2a));
        g.fillEllipse (area.reduced (area.getWidth() * 0.25f));
    }
}
