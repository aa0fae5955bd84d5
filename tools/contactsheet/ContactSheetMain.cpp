// torvo_contactsheet <imageFolder> <sheet.png> [<fontFile>]: one PNG of an edition's generated
// images, small parts enlarged and every background with its controls in place, as the editor
// shows them. The edition is the one whose icon the folder holds; images it lacks are taken from
// the shared set's folder beside it (../shared).
#include "LabelFont.h"
#include "PanelLayout.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
    // The gap round the sheet and between tiles and rows, in pixels.
    constexpr int margin = 24;
    // Space reserved under each tile or panel for its caption, whose baseline caption() puts 15 px
    // below the top.
    constexpr int captionHeight = 22;
    const juce::Colour sheetColour (0xff2a2b2e);
    const juce::Colour captionColour (0xffc8c8cc);

    // What one edition's sheet shows.
    struct Edition
    {
        juce::String name;
        PanelLayout::AmpBar bar;
        juce::String knobPrefix;                        // frame file = prefix + two digits + ".png"
        juce::StringArray switches;                     // switch images, the fx switch's "on" first
        juce::String offSwitch;                         // the cabinet switch as the panel shows it
        juce::String smallIcon, largeIcon;
        std::vector<std::pair<juce::String, juce::String>> backgrounds;  // file, amp shown in the top bar
        // When set, composePanel also draws the input switch image at PanelLayout::inputSwitch();
        // only vintorq sets it.
        bool inputSwitch;

        // For example, frame 29 with the prefix "vintor_knob_00" gives "vintor_knob_0029.png".
        juce::String knob (int frame) const { return knobPrefix + juce::String (frame).paddedLeft ('0', 2) + ".png"; }
    };

    // The fields follow Edition's declaration order. Each of the four backgrounds belongs to one
    // model, and the "down" image doubles as the off state of every switch but the fx switch.
    Edition vintorq()
    {
        return { "vintorq", PanelLayout::vintorqAmpBar(), "vintor_knob_00",
                 { "vintor_3way_up.png", "vintor_3way_down.png" }, "vintor_3way_down.png",
                 "vintorq_icon_128.png", "vintorq_icon_1024.png",
                 { { "vintorq_bg_aurora.png", "Aurora" }, { "vintorq_bg_copper.png", "Copper" },
                   { "vintorq_bg_ember.png", "Ember" }, { "vintorq_bg_obsidian.png", "Obsidian" } },
                 true };
    }

    // There are two backgrounds, each shared by two models and listed once per model, and three
    // switch positions.
    Edition kelpin()
    {
        return { "kelpin", PanelLayout::kelpinAmpBar(), "quon_knob00",
                 { "quon_3way_up_40px.png", "quon_3way_middle_40px.png", "quon_3way_down_40px.png" }, "quon_3way_down_40px.png",
                 "kelpin_icon_128.png", "kelpin_icon_1024.png",
                 { { "kelpin_bg_shore.png", "Seaglass Clean" }, { "kelpin_bg_shore.png", "Driftwood Crunch" },
                   { "kelpin_bg_deep.png", "Undertow Lead" }, { "kelpin_bg_deep.png", "Fathom Thunder" } },
                 false };
    }

    // Loads images while remembering every name that failed. main prints that list and turns it
    // into exit code 1.
    struct Sheet
    {
        juce::File folder;
        juce::StringArray missing;

        juce::Image load (const juce::String& name)
        {
            auto file = folder.getChildFile (name);

            // The shared folder is consulted only when no file of that name exists; a file that
            // exists but fails to decode is reported missing.
            if (! file.existsAsFile())
                file = folder.getSiblingFile ("shared").getChildFile (name);

            auto image = juce::ImageFileFormat::loadFrom (file);

            // A name is listed once however often it fails, and the invalid image is still
            // returned.
            if (! image.isValid())
                missing.addIfNotAlreadyThere (name);

            return image;
        }
    };

    // Images take the opacity of the current colour; these are drawn as they are.
    void drawOpaque (juce::Graphics& g, const juce::Image& image, int x, int y)
    {
        g.setOpacity (1.0f);
        g.drawImageAt (image, x, y);
    }

    void caption (juce::Graphics& g, const juce::String& text, float centreX, float top)
    {
        LabelFont::drawCentred (g, text, 12.0f, centreX, top + 15.0f, captionColour);
    }

    // One image scaled by an integer factor without smoothing, so each pixel stays visible.
    int drawTile (juce::Graphics& g, const juce::Image& image, const juce::String& name, int x, int y, int scale)
    {
        // The jmax with 1 keeps a failed image visible as a scale-high strip. Tiles are at least
        // 90 px wide for the caption; for example, a missing image at scale 4 gives a 90 x 4 box.
        const auto w = juce::jmax (image.getWidth(), 1) * scale;
        const auto h = juce::jmax (image.getHeight(), 1) * scale;
        g.setColour (juce::Colour (0xff3a3b3f));
        g.fillRect (x, y, juce::jmax (w, 90), h);

        if (image.isValid())
        {
            // Low resampling quality keeps the enlarged pixels sharp instead of blurring them.
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.setOpacity (1.0f);
            g.drawImage (image, x, y, w, h, 0, 0, image.getWidth(), image.getHeight());
        }

        caption (g, name, (float) x + (float) juce::jmax (w, 90) * 0.5f, (float) (y + h));
        // Returns the width used, so that callers can advance x by it plus a margin.
        return juce::jmax (w, 90);
    }

    // Draws the AMP and PRESET headings and three boxes at fixed positions: the amp name, "Clean"
    // and "PEDALBOARD", the last outlined faintly.
    void paintTopBarMock (juce::Graphics& g, const juce::String& ampName)
    {
        auto box = [&] (juce::Rectangle<int> r, const juce::String& text)
        {
            g.setColour (juce::Colour (0xff111111));
            g.fillRect (r);
            g.setColour (juce::Colour (0xfff2f2f2));
            g.setFont (LabelFont::getFont (20.0f));
            g.drawText (text, r, juce::Justification::centred);
        };

        g.setColour (juce::Colour (0xfff2f2f2));
        g.setFont (15.0f);
        g.drawText ("AMP", juce::Rectangle<int> (20, 5, 200, 24), juce::Justification::centred);
        g.drawText ("PRESET", juce::Rectangle<int> (252, 5, 200, 24), juce::Justification::centred);
        box ({ 20, 32, 200, 39 }, ampName);
        box ({ 252, 32, 200, 39 }, "Clean");
        box ({ 742, 32, 200, 39 }, "PEDALBOARD");
        g.setColour (juce::Colour (0x4400ffd8));
        g.drawRect (juce::Rectangle<float> (742.5f, 32.5f, 199.0f, 38.0f), 0.5f);
    }

    // The background with every control image at its editor position.
    juce::Image composePanel (Sheet& sheet, const Edition& edition, const juce::String& background,
                              const juce::String& ampName, bool pedalboardOpen)
    {
        // The panel is the 1200 x 600 size that main's layout assumes for each panel.
        juce::Image panel (juce::Image::RGB, 1200, 600, true);
        juce::Graphics g (panel);
        drawOpaque (g, sheet.load (background), 0, 0);

        // index advances for every control, switches included, so a knob takes the entry at its
        // control's position in the bar. Entries at switch positions are never read.
        const int knobFrames[] = { 35, 0, 41, 29, 24, 33, 27, 38, 20, 0, 29, 31 };
        int index = 0;

        for (const auto& control : edition.bar.controls)
        {
            // The fx switch shows its "on" image, and every other switch shows offSwitch.
            const auto name = control.isKnob ? edition.knob (knobFrames[index])
                                             : (index == edition.bar.fxIndex ? edition.switches[0] : edition.offSwitch);
            drawOpaque (g, sheet.load (name), control.bounds.getX(), control.bounds.getY());
            ++index;
        }

        drawOpaque (g, sheet.load ("pedal-led-on.png"), edition.bar.clipLed.getX(), edition.bar.clipLed.getY());

        if (edition.inputSwitch)
            drawOpaque (g, sheet.load ("CHANNEL-LEFT.png"), PanelLayout::inputSwitch().getX(), PanelLayout::inputSwitch().getY());

        g.setColour (juce::Colour (0xff666666));
        g.setFont (LabelFont::getFont (12.0f));
        g.drawText ("1.0.2", PanelLayout::versionLabel(), juce::Justification::right);
        // The top bar is painted after the controls and the version text, so it lies over them.
        paintTopBarMock (g, ampName);

        if (pedalboardOpen)
        {
            // Pedal knob and LED positions from PanelLayout::pedals() are relative to this
            // pedalboard origin.
            constexpr int ox = 312, oy = 162;
            drawOpaque (g, sheet.load ("2020_4_pedals.png"), ox, oy);
            // k runs through the pedals in order, so each knob takes the next entry whichever
            // pedal it belongs to.
            const int pedalFrames[] = { 20, 40, 29, 45, 15, 35, 29, 10, 50, 25 };
            int k = 0;

            for (const auto& pedal : PanelLayout::pedals())
            {
                for (int i = 0; i < pedal.knobCount; ++i)
                    drawOpaque (g, sheet.load ("PEDALKNOB00" + juce::String (pedalFrames[k++]).paddedLeft ('0', 2) + ".png"),
                                   ox + pedal.knobs[(size_t) i].getX(), oy + pedal.knobs[(size_t) i].getY());

                // Every pedal except DELAY gets a lit LED.
                if (juce::String (pedal.name) != "DELAY")
                    drawOpaque (g, sheet.load ("pedal-led-on.png"), ox + pedal.led.getX(), oy + pedal.led.getY());
            }
        }

        return panel;
    }
}

int main (int argc, char** argv)
{
    if (argc < 3 || argc > 4)
    {
        std::cerr << "usage: torvo_contactsheet <imageFolder> <sheet.png> [<fontFile>]\n";
        return 2;
    }

    // The initialiser keeps JUCE's GUI subsystem, which images, graphics and fonts need, alive
    // until main returns.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Relative arguments resolve against the working directory; absolute ones are used as given.
    Sheet sheet { cwd.getChildFile (juce::String::fromUTF8 (argv[1])), {} };
    const auto output = cwd.getChildFile (juce::String::fromUTF8 (argv[2]));
    // Unlike torvo_imagegen, this tool ignores whether the typeface loaded.
    LabelFont::load (argc > 3 ? cwd.getChildFile (juce::String::fromUTF8 (argv[3])) : juce::File (TORVO_IMAGEGEN_DEFAULT_FONT));

    // The edition is kelpin only when its small icon lies in the folder itself; otherwise it is
    // vintorq.
    const auto edition = sheet.folder.getChildFile (kelpin().smallIcon).existsAsFile() ? kelpin() : vintorq();

    // The space above the panels holds the enlarged tile row (240 px), the icon row (275 px), and
    // their captions and margins: 24 + 240 + 22 + 24 + 275 + 22 + 24 = 631.
    const int panelsTop = margin + 120 * 2 + captionHeight + margin + 275 + captionHeight + margin;
    // Two 1200 px panels side by side with three margins make 2472 px.
    const int width = margin * 3 + 1200 * 2;
    // Five panels in two columns need three rows of 646 px, giving a height of 631 + 1938 = 2569.
    const int height = panelsTop + 3 * (600 + captionHeight + margin);
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (sheetColour);

    // Small parts, enlarged.
    int x = margin;
    const int y = margin;

    // The first row runs left to right without wrapping: knob frames, pedal knob frames, switches,
    // then LED and channel images, all at 4x.
    for (int frame : { 0, 29, 59 })
        x += drawTile (g, sheet.load (edition.knob (frame)), edition.knob (frame), x, y, 4) + margin;

    for (int frame : { 0, 29, 59 })
    {
        const auto name = "PEDALKNOB00" + juce::String (frame).paddedLeft ('0', 2) + ".png";
        x += drawTile (g, sheet.load (name), name, x, y, 4) + margin;
    }

    for (const auto& name : edition.switches)
        x += drawTile (g, sheet.load (name), name, x, y, 4) + margin;

    for (auto* name : { "pedal-led-on.png", "CHANNEL-LEFT.png", "CHANNEL-RIGHT.png" })
        x += drawTile (g, sheet.load (name), name, x, y, 4) + margin;

    // Pedalboard and icons at their own size.
    const int row2 = margin + 240 + captionHeight + margin;
    // The second row sits below the first row's 240 px of tiles plus caption and margin, at y 310,
    // which matches the layout used for panelsTop.
    x = margin;
    x += drawTile (g, sheet.load ("2020_4_pedals.png"), "2020_4_pedals.png", x, row2, 1) + margin;
    x += drawTile (g, sheet.load (edition.smallIcon), edition.smallIcon, x, row2, 1) + margin;

    {
        const auto icon = sheet.load (edition.largeIcon);
        // High-quality resampling is chosen for the large icon, which is shrunk to 275 x 275; the
        // tiles before it had set low quality.
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        g.setOpacity (1.0f);

        if (icon.isValid())
            g.drawImage (icon, x, row2, 275, 275, 0, 0, icon.getWidth(), icon.getHeight());

        // The caption is centred at x + 137.5, half of the 275 px drawn width.
        caption (g, edition.largeIcon + " (scaled)", (float) x + 137.5f, (float) row2 + 275.0f);
    }

    // Every background with its controls; the last one again with the pedalboard open.
    for (int i = 0; i < 5; ++i)
    {
        // Panel 4 repeats background 3 with the pedalboard open. Column i % 2 and row i / 2 put it
        // alone in the third row's left column.
        const auto& [file, amp] = edition.backgrounds[(size_t) (i < 4 ? i : 3)];
        const auto px = margin + (i % 2) * (1200 + margin);
        const auto py = panelsTop + (i / 2) * (600 + captionHeight + margin);
        drawOpaque (g, composePanel (sheet, edition, file, amp, i == 4), px, py);
        caption (g, file + " (" + amp + ")" + (i == 4 ? " with the pedalboard open" : ""), (float) px + 600.0f, (float) py + 600.0f);
    }

    // Missing images are reported, but the sheet is still written.
    if (! sheet.missing.isEmpty())
        std::cerr << "torvo_contactsheet: missing " << sheet.missing.joinIntoString (", ") << "\n";

    // The old file is deleted first, since JUCE's FileOutputStream appends to an existing file.
    output.deleteFile();
    juce::FileOutputStream out (output);
    juce::PNGImageFormat png;

    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        std::cerr << "torvo_contactsheet: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    // Exit code 1 also means some images were missing, even though the sheet was written.
    return sheet.missing.isEmpty() ? 0 : 1;
}
