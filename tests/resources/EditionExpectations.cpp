/*
 * Derives the cabinet responses an edition ships and lists the files that every edition embeds.
 */
#include "EditionExpectations.h"
#include "EmbeddedTestData.h"

// Factory cabinets are collected first, without duplicates. Only when there are none are the
// models' own CabIr files gathered, in amp-list order and with the memory: prefix removed.
juce::StringArray EditionExpectations::cabinetResponses() const
{
    juce::StringArray names;

    for (const auto& cabinet : getEditionSettings().factoryCabinets)
        names.addIfNotAlreadyThere (cabinet.sourceFileName);

    // An edition without factory cabinets plays each model's own.
    if (names.isEmpty())
    {
        for (const auto& fileName : ampListFileNames)
        {
            const auto xml = EmbeddedTestData::definition (fileName);

            if (auto* setting = EmbeddedTestData::irSetting (xml.get(), "CabIr"))
                names.addIfNotAlreadyThere (setting->getStringAttribute ("irFileName").fromFirstOccurrenceOf ("memory:", false, false));
        }
    }

    return names;
}

juce::StringArray sharedResourceFileNames()
{
    juce::StringArray names { "torvo_delay_lofi_ir_10ms.wav", "2020_4_pedals.png", "CHANNEL-RIGHT.png",
                              "CHANNEL-LEFT.png", "WorkSans-Regular.ttf", "pedal-led-on.png" };

    // Sixty knob frames are numbered 00 to 59, so frame 7 gives PEDALKNOB0007.png.
    for (int frame = 0; frame < 60; ++frame)
        names.add ("PEDALKNOB00" + juce::String (frame).paddedLeft ('0', 2) + ".png");

    return names;
}
