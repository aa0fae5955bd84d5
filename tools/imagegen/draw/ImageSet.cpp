/*
 * Maps each resource set name to a list of entries, each holding a file name, the expected pixel
 * size and a drawing callback. It can render one entry or write the whole set as PNG. getEntries
 * is the only place the list is built: render and writeAll rebuild it on every call, and nothing
 * is drawn until a callback runs. writeAll checks each image's size, encodes it and replaces the
 * file. It stops at the first failure and leaves files already written in place.
 */
#include "ImageSet.h"
#include "AmpPanelPainter.h"
#include "IconPainter.h"
#include "KnobPainter.h"
#include "PedalboardPainter.h"
#include "SwitchPainter.h"
#include "AmpModelStyle.h"

namespace
{
    juce::String twoDigits (int frame)
    {
        // Frame 7 gives "07" and frame 12 gives "12"; longer numbers are not cut.
        return juce::String (frame).paddedLeft ('0', 2);
    }
}

juce::String ImageSet::ampKnobFileName (int frame)
{
    return "vintor_knob_00" + twoDigits (frame) + ".png";
}

juce::String ImageSet::kelpinKnobFileName (int frame)
{
    return "quon_knob00" + twoDigits (frame) + ".png";
}

juce::String ImageSet::pedalKnobFileName (int frame)
{
    return "PEDALKNOB00" + twoDigits (frame) + ".png";
}

juce::String ImageSet::kelpinSwitchFileName (int position)
{
    // Any position other than 0 or 1 gives "up".
    return juce::String ("quon_3way_") + (position == 0 ? "down" : (position == 1 ? "middle" : "up")) + "_40px.png";
}

juce::StringArray ImageSet::getSetNames()
{
    return { "shared", "vintorq", "kelpin" };
}

std::vector<ImageSet::Entry> ImageSet::getEntries (const juce::String& set)
{
    std::vector<Entry> entries;
    // All three knob strips use this one frame count.
    const auto frames = KnobPainter::frameCount;

    // Each callback captures its style by value, so it stays valid after getEntries returns.
    auto panels = [&entries] (const juce::String& edition)
    {
        for (const auto& style : AmpModelStyle::forEdition (edition))
            entries.push_back ({ style.fileName, AmpPanelPainter::width, AmpPanelPainter::height,
                                 [style] { return AmpPanelPainter::draw (style); } });
    };

    if (set == "shared")
    {
        for (int frame = 0; frame < frames; ++frame)
            entries.push_back ({ pedalKnobFileName (frame), KnobPainter::pedalKnobSize, KnobPainter::pedalKnobSize,
                                 [frame] { return KnobPainter::drawPedalKnobFrame (frame); } });

        // These fixed sizes must match what the painters produce, since writeAll rejects a
        // mismatch.
        entries.push_back ({ "2020_4_pedals.png", 575, 275, [] { return PedalboardPainter::draw(); } });
        entries.push_back ({ "CHANNEL-RIGHT.png", 27, 14, [] { return SwitchPainter::drawChannelSwitch (true); } });
        entries.push_back ({ "CHANNEL-LEFT.png", 27, 14, [] { return SwitchPainter::drawChannelSwitch (false); } });
        entries.push_back ({ "pedal-led-on.png", 22, 22, [] { return SwitchPainter::drawLitLed(); } });
    }
    else if (set == "vintorq")
    {
        // The icons here use the default style.
        entries.push_back ({ "vintorq_icon_128.png", 128, 128, [] { return IconPainter::draw (128); } });
        entries.push_back ({ "vintorq_icon_1024.png", 1024, 1024, [] { return IconPainter::draw (1024); } });
        entries.push_back ({ "vintor_3way_down.png", 60, 60, [] { return SwitchPainter::drawToggle (false); } });
        entries.push_back ({ "vintor_3way_up.png", 60, 60, [] { return SwitchPainter::drawToggle (true); } });

        for (int frame = 0; frame < frames; ++frame)
            entries.push_back ({ ampKnobFileName (frame), KnobPainter::ampKnobSize, KnobPainter::ampKnobSize,
                                 [frame] { return KnobPainter::drawAmpKnobFrame (frame); } });

        panels ("vintorq");
    }
    else if (set == "kelpin")
    {
        entries.push_back ({ "kelpin_icon_1024.png", 1024, 1024, [] { return IconPainter::draw (1024, IconPainter::Style::kelpin()); } });
        entries.push_back ({ "kelpin_icon_128.png", 128, 128, [] { return IconPainter::draw (128, IconPainter::Style::kelpin()); } });

        for (int position = 0; position < 3; ++position)
            entries.push_back ({ kelpinSwitchFileName (position), 40, 40, [position] { return SwitchPainter::drawThreeWay (position); } });

        for (int frame = 0; frame < frames; ++frame)
            entries.push_back ({ kelpinKnobFileName (frame), KnobPainter::kelpinKnobSize, KnobPainter::kelpinKnobSize,
                                 [frame] { return KnobPainter::drawKelpinKnobFrame (frame); } });

        panels ("kelpin");
    }

    return entries;
}

juce::Image ImageSet::render (const juce::String& set, const juce::String& fileName)
{
    // The list is rebuilt on each call and only the first matching entry is drawn.
    for (const auto& entry : getEntries (set))
        if (entry.fileName == fileName)
            return entry.draw();

    // A default Image is invalid, which marks an unknown set or file name.
    return {};
}

juce::Result ImageSet::writeAll (const juce::String& set, const juce::File& folder)
{
    const auto entries = getEntries (set);

    // Every known set adds entries, so an empty list means the name is unknown.
    if (entries.empty())
        return juce::Result::fail ("no image set named \"" + set + "\"");

    if (! folder.isDirectory())
    {
        const auto created = folder.createDirectory();

        if (created.failed())
            return juce::Result::fail ("cannot create " + folder.getFullPathName() + ": " + created.getErrorMessage());
    }

    // One encoder serves every entry.
    juce::PNGImageFormat png;

    for (const auto& entry : entries)
    {
        const auto image = entry.draw();

        // Catches a painter whose output no longer matches the size its entry declares.
        if (! image.isValid() || image.getWidth() != entry.width || image.getHeight() != entry.height)
            return juce::Result::fail ("drawing " + entry.fileName + " gave the wrong size");

        // The image is encoded into memory first, so a failed encoding leaves any existing file
        // untouched.
        juce::MemoryOutputStream encoded;

        if (! png.writeImageToStream (image, encoded))
            return juce::Result::fail ("cannot encode " + entry.fileName);

        const auto file = folder.getChildFile (entry.fileName);

        // Replace in place: FileOutputStream would append to an existing file.
        if (file.exists() && ! file.deleteFile())
            return juce::Result::fail ("cannot replace " + file.getFullPathName());

        juce::FileOutputStream out (file);

        if (! out.openedOk() || ! out.write (encoded.getData(), encoded.getDataSize()))
            return juce::Result::fail ("cannot write " + file.getFullPathName());

        // Some write errors only show once buffered data is flushed, so the status is checked
        // after flushing.
        out.flush();

        if (out.getStatus().failed())
            return juce::Result::fail ("cannot write " + file.getFullPathName() + ": " + out.getStatus().getErrorMessage());
    }

    return juce::Result::ok();
}
