#include "OnOffLed.h"

#include "EditorImages.h"

void OnOffLed::paint (juce::Graphics& g)
{
    if (! isOn)
        return;

    const auto image = EditorImages::fromSourceFile ("pedal-led-on.png");

    if (image.isValid())
        g.drawImageAt (image, 0, 0);
    else
        EditorImages::drawMissingLed (g, juce::Rectangle<float> (0.0f, 0.0f, 22.0f, 22.0f));
}

void OnOffLed::setOn (bool shouldBeOn)
{
    if (shouldBeOn == isOn)
        return;

    isOn = shouldBeOn;
    repaint();
}
