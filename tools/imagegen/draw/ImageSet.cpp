#include "ImageSet.h"
#include "AmpPanelPainter.h"
#include "IconPainter.h"
#include "KnobPainter.h"
#include "PedalboardPainter.h"
#include "SwitchPainter.h"

namespace
{
    juce::String twoDigits (int frame)
    {
        return juce::String (frame).paddedLeft ('0', 2);
    }
}

juce::String ImageSet::ampKnobFileName (int frame)
{
    return "vintor_knob_00" + twoDigits (frame) + ".png";
}

juce::String ImageSet::pedalKnobFileName (int frame)
{
    return "PEDALKNOB00" + twoDigits (frame) + ".png";
}

juce::Array<ImageSet::Entry> ImageSet::getEntries()
{
    juce::Array<Entry> entries;
    entries.add ({ "vintorq_icon_128.png", 128, 128 });
    entries.add ({ "vintorq_icon_1024.png", 1024, 1024 });
    entries.add ({ "vintor_3way_down.png", 60, 60 });
    entries.add ({ "vintor_3way_up.png", 60, 60 });

    for (int frame = 0; frame < KnobPainter::frameCount; ++frame)
        entries.add ({ ampKnobFileName (frame), KnobPainter::ampKnobSize, KnobPainter::ampKnobSize });

    for (int frame = 0; frame < KnobPainter::frameCount; ++frame)
        entries.add ({ pedalKnobFileName (frame), KnobPainter::pedalKnobSize, KnobPainter::pedalKnobSize });

    entries.add ({ "2020_4_pedals.png", 575, 275 });
    entries.add ({ "CHANNEL-RIGHT.png", 27, 14 });
    entries.add ({ "CHANNEL-LEFT.png", 27, 14 });
    entries.add ({ "pedal-led-on.png", 22, 22 });

    for (const auto& style : AmpModelStyle::getAll())
        entries.add ({ style.fileName, AmpPanelPainter::width, AmpPanelPainter::height });

    return entries;
}

juce::Image ImageSet::render (const juce::String& fileName)
{
    if (fileName == "vintorq_icon_128.png")   return IconPainter::draw (128);
    if (fileName == "vintorq_icon_1024.png")  return IconPainter::draw (1024);
    if (fileName == "vintor_3way_down.png")   return SwitchPainter::drawToggle (false);
    if (fileName == "vintor_3way_up.png")     return SwitchPainter::drawToggle (true);
    if (fileName == "2020_4_pedals.png")      return PedalboardPainter::draw();
    if (fileName == "CHANNEL-RIGHT.png")      return SwitchPainter::drawChannelSwitch (true);
    if (fileName == "CHANNEL-LEFT.png")       return SwitchPainter::drawChannelSwitch (false);
    if (fileName == "pedal-led-on.png")       return SwitchPainter::drawLitLed();

    for (int frame = 0; frame < KnobPainter::frameCount; ++frame)
    {
        if (fileName == ampKnobFileName (frame))    return KnobPainter::drawAmpKnobFrame (frame);
        if (fileName == pedalKnobFileName (frame))  return KnobPainter::drawPedalKnobFrame (frame);
    }

    for (const auto& style : AmpModelStyle::getAll())
        if (fileName == style.fileName)
            return AmpPanelPainter::draw (style);

    return {};
}

juce::Result ImageSet::writeAll (const juce::File& folder)
{
    if (! folder.isDirectory())
    {
        const auto created = folder.createDirectory();

        if (created.failed())
            return juce::Result::fail ("cannot create " + folder.getFullPathName() + ": " + created.getErrorMessage());
    }

    juce::PNGImageFormat png;

    for (const auto& entry : getEntries())
    {
        const auto image = render (entry.fileName);

        if (! image.isValid() || image.getWidth() != entry.width || image.getHeight() != entry.height)
            return juce::Result::fail ("drawing " + entry.fileName + " gave the wrong size");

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

        out.flush();

        if (out.getStatus().failed())
            return juce::Result::fail ("cannot write " + file.getFullPathName() + ": " + out.getStatus().getErrorMessage());
    }

    return juce::Result::ok();
}
