// The generated images: names and sizes, knob frames, and the pedalboard and panel artwork
// lining up with the editor's control bounds.
#include "ImageSet.h"
#include "LabelFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
    // The first edition embeds its own set and the shared one.
    const juce::StringArray firstEditionSets { "vintorq", "shared" };

    // Entries of the edition's own set followed by those of the shared set, moved out of the
    // vectors ImageSet::getEntries returns.
    std::vector<ImageSet::Entry> firstEditionEntries()
    {
        std::vector<ImageSet::Entry> entries;

        for (const auto& set : firstEditionSets)
            for (auto& entry : ImageSet::getEntries (set))
                entries.push_back (std::move (entry));

        return entries;
    }

    // Tries each set in turn and returns the first valid image, so a name the edition's set draws
    // wins over the shared set; a name neither set knows gives an invalid image.
    juce::Image renderFirstEdition (const juce::String& fileName)
    {
        for (const auto& set : firstEditionSets)
            if (auto image = ImageSet::render (set, fileName); image.isValid())
                return image;

        return {};
    }

    // Writes both sets into one folder and returns the first failed Result, so when the edition's
    // set fails the shared set is not written.
    juce::Result writeFirstEdition (const juce::File& folder)
    {
        for (const auto& set : firstEditionSets)
            if (auto result = ImageSet::writeAll (set, folder); result.failed())
                return result;

        return juce::Result::ok();
    }

    // The names and sizes the first edition must list: 12 fixed images plus 60 frames each of the
    // amp and pedal knobs, 132 entries in all.
    std::map<juce::String, std::pair<int, int>> expectedSizes()
    {
        std::map<juce::String, std::pair<int, int>> sizes {
            { "vintorq_icon_128.png", { 128, 128 } },     { "vintorq_icon_1024.png", { 1024, 1024 } },
            { "vintor_3way_down.png", { 60, 60 } },       { "vintor_3way_up.png", { 60, 60 } },
            { "2020_4_pedals.png", { 575, 275 } },        { "CHANNEL-RIGHT.png", { 27, 14 } },
            { "CHANNEL-LEFT.png", { 27, 14 } },           { "pedal-led-on.png", { 22, 22 } },
            { "vintorq_bg_aurora.png", { 1200, 600 } },   { "vintorq_bg_copper.png", { 1200, 600 } },
            { "vintorq_bg_ember.png", { 1200, 600 } },    { "vintorq_bg_obsidian.png", { 1200, 600 } },
        };

        for (int frame = 0; frame < 60; ++frame)
        {
            // Frame 7 becomes "07", giving vintor_knob_0007.png and PEDALKNOB0007.png; frame 59
            // gives the last pair, ...0059.png.
            const auto digits = juce::String (frame).paddedLeft ('0', 2);
            sizes["vintor_knob_00" + digits + ".png"] = { 60, 60 };
            sizes["PEDALKNOB00" + digits + ".png"] = { 40, 40 };
        }

        return sizes;
    }

    // The four first-edition panels the background test checks, each 1200 x 600 in expectedSizes.
    const juce::String backgrounds[] = { "vintorq_bg_aurora.png", "vintorq_bg_copper.png",
                                         "vintorq_bg_ember.png", "vintorq_bg_obsidian.png" };

    // Weighted brightness using the Rec. 601 luma weights, which sum to 1, so the result runs from
    // 0 to 255; alpha is ignored.
    float luminance (juce::Colour c)
    {
        return 0.299f * (float) c.getRed() + 0.587f * (float) c.getGreen() + 0.114f * (float) c.getBlue();
    }

    // The pixels of one kind inside an area: their centroid, extent and count.
    struct Blob
    {
        // Running sums of the matching pixel centres, divided by count once the scan ends.
        double x = 0, y = 0;
        int count = 0;
        // left starts beyond any coordinate so the first match sets it; right is exclusive, one
        // past the rightmost matching column. Without a match both keep these values.
        int left = 1 << 30, right = -1;
    };

    // Adds up the centres of the matching pixels in the area. For example, matches at x 3 and 4 in
    // row 0 give x 4.0, y 0.5, left 3, right 5 and count 2.
    template <typename Predicate>
    Blob centroidOf (const juce::Image& image, juce::Rectangle<int> area, Predicate matches)
    {
        Blob c;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (matches (image.getPixelAt (x, y)))
                {
                    c.x += x + 0.5;
                    c.y += y + 0.5;
                    c.left = juce::jmin (c.left, x);
                    c.right = juce::jmax (c.right, x + 1);
                    ++c.count;
                }

        // With no match the sums stay 0, so x and y read 0 instead of being divided by zero.
        if (c.count > 0)
        {
            c.x /= c.count;
            c.y /= c.count;
        }

        return c;
    }

    // Direction of the pointer within a ring round the frame's centre, weighted by its contrast (a
    // bright pointer on a dark knob, or a dark one on a light knob) so that the antialiased line gives
    // sub-pixel accuracy; degrees clockwise from straight up.
    double pointerAngle (const juce::Image& frame, double innerRadius, double outerRadius, bool darkPointer = false)
    {
        // Centre of the frame in pixel coordinates, for example 30, 30 for a 60 x 60 amp knob
        // frame.
        const auto cx = frame.getWidth() * 0.5, cy = frame.getHeight() * 0.5;
        double sumSin = 0, sumCos = 0;

        for (int y = 0; y < frame.getHeight(); ++y)
        {
            for (int x = 0; x < frame.getWidth(); ++x)
            {
                // Offset of the pixel's centre from the frame's centre; y grows downwards.
                const auto dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                const auto r = std::hypot (dx, dy);
                const auto pixel = frame.getPixelAt (x, y);

                // Only pixels brighter than luminance 90 get a positive weight (darker than 120
                // for a dark pointer). The weight is the margin past that threshold, so the line's
                // core counts more than its antialiased edge.
                const auto weight = darkPointer ? 120.0f - luminance (pixel) : luminance (pixel) - 90.0f;

                // Leaves out pixels outside the ring, nearly transparent ones and those without
                // weight, so the knob body and the background do not pull the angle.
                if (r < innerRadius || r > outerRadius || pixel.getAlpha() < 200 || weight <= 0.0f)
                    continue;

                // atan2 of dx against -dy puts 0 straight up and grows clockwise: a pixel right of
                // centre gives 90 degrees, one left of centre gives -90.
                const auto a = std::atan2 (dx, -dy);
                // Summing unit vectors instead of angles keeps pixels on either side of the
                // 180-degree seam from averaging to a wrong direction.
                sumSin += weight * std::sin (a);
                sumCos += weight * std::cos (a);
            }
        }

        // Lies in -180 to 180 degrees; with no weighted pixel both sums are 0 and atan2 gives 0.
        return juce::radiansToDegrees (std::atan2 (sumSin, sumCos));
    }
}

class ImagesTest : public ::testing::Test
{
protected:
    // Runs once before the suite. When TORVO_SOURCE_DIR is set, it loads the label font from the
    // source tree's font cache before any image is drawn; when it is not set, LabelFont::load is
    // not called.
    static void SetUpTestSuite()
    {
        if (const auto* root = std::getenv ("TORVO_SOURCE_DIR"))
            LabelFont::load (juce::File (root).getChildFile (".cache/fonts/WorkSans-Regular.ttf"));
    }
};

TEST_F (ImagesTest, EveryResourceImageIsListedAndDrawnAtItsSize)
{
    // The listing must match exactly: any missing, extra or wrongly sized entry makes the two maps
    // differ.
    const auto expected = expectedSizes();
    std::map<juce::String, std::pair<int, int>> listed;

    for (const auto& entry : firstEditionEntries())
        listed[entry.fileName] = { entry.width, entry.height };

    EXPECT_EQ (listed, expected);

    // Every expected name must also render at its listed size, taken from the expected map and not
    // from the listing.
    for (const auto& [name, size] : expected)
    {
        const auto image = renderFirstEdition (name);
        ASSERT_TRUE (image.isValid()) << name;
        EXPECT_EQ (image.getWidth(), size.first) << name;
        EXPECT_EQ (image.getHeight(), size.second) << name;
    }

    // Frame 60 is one past the last knob frame, and names match case-sensitively, so both lookups
    // must give invalid images.
    EXPECT_FALSE (renderFirstEdition ("vintor_knob_0060.png").isValid());
    EXPECT_FALSE (renderFirstEdition ("VINTORQ_BG_AURORA.PNG").isValid());
}

TEST_F (ImagesTest, WritingTwiceGivesTheSameFilesAndNothingElse)
{
    // A folder under the temp directory that does not exist yet, so files left by other runs
    // cannot be counted.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("torvo-images", "");
    ASSERT_TRUE (writeFirstEdition (folder).wasOk());

    std::map<juce::String, juce::MemoryBlock> first;

    // Collects every file and directory the first write left, keyed by name; the size check below
    // then catches any entry beyond the expected ones.
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        file.loadFileAsData (first[file.getFileName()]);

    // A second run over the same folder replaces every file with identical bytes.
    ASSERT_TRUE (writeFirstEdition (folder).wasOk());
    const auto expected = expectedSizes();
    // first holds only what the first run produced, so its size must equal the 132 expected
    // entries.
    EXPECT_EQ (first.size(), expected.size());

    for (const auto& [name, size] : expected)
    {
        const auto file = folder.getChildFile (name);
        juce::MemoryBlock again;
        ASSERT_TRUE (file.loadFileAsData (again)) << name;
        // Equal bytes mean both runs encode the same pixels into the same PNG data.
        EXPECT_TRUE (again == first[name]) << name;

        // Decoding the written file checks the size stored in the PNG itself, not only the image
        // before it was encoded.
        const auto decoded = juce::PNGImageFormat().decodeImage (*file.createInputStream());
        EXPECT_EQ (decoded.getWidth(), size.first) << name;
        EXPECT_EQ (decoded.getHeight(), size.second) << name;
    }

    folder.deleteRecursively();
}

TEST_F (ImagesTest, KnobPointersSweepFromMinimumToMaximum)
{
    // For each family, the inner and outer radius of the ring in which the pointer is looked for,
    // in pixels from the frame's centre; amp frames are 60 x 60 and pedal frames 40 x 40.
    struct Family { juce::String name; double inner, outer; };
    const Family families[] = { { "amp", 11.0, 16.5 }, { "pedal", 4.0, 10.0 } };

    for (const auto& family : families)
    {
        // Chooses the file-name helper of the family being checked.
        auto frameName = [&] (int frame) { return family.name == "amp" ? ImageSet::ampKnobFileName (frame) : ImageSet::pedalKnobFileName (frame); };
        const auto first = renderFirstEdition (frameName (0));
        const auto last = renderFirstEdition (frameName (59));

        juce::Image::BitmapData a (first, juce::Image::BitmapData::readOnly), b (last, juce::Image::BitmapData::readOnly);
        // The first and last frames must not be byte for byte the same before any angle is
        // measured.
        EXPECT_NE (std::memcmp (a.data, b.data, (size_t) a.size), 0) << family.name;

        // Starts below any angle pointerAngle can return, so frame 0 always passes the step check.
        double previous = -360.0;

        for (int frame = 0; frame < 60; ++frame)
        {
            const auto angle = pointerAngle (renderFirstEdition (frameName (frame)), family.inner, family.outer);
            // Each frame must turn clockwise more than 1.5 degrees past the one before; 270
            // degrees over 59 steps is about 4.6 degrees a step.
            EXPECT_GT (angle, previous + 1.5) << family.name << " frame " << frame;
            previous = angle;

            // The sweep runs from 135 degrees left of straight up to 135 degrees right, within 4
            // degrees at either end.
            if (frame == 0)
                EXPECT_NEAR (angle, -135.0, 4.0) << family.name;

            if (frame == 59)
                EXPECT_NEAR (angle, 135.0, 4.0) << family.name;
        }
    }
}

TEST_F (ImagesTest, PedalboardArtworkSitsUnderTheControls)
{
    const auto board = renderFirstEdition ("2020_4_pedals.png");
    // Frame 29 of the 60 pedal-knob frames is the frame the knobs drawn on the board are compared
    // with.
    const auto knob = renderFirstEdition ("PEDALKNOB0029.png");

    // Knob bounds (x, y) of the pedals, all 40 x 40.
    const juce::Point<int> knobs[] = { { 70, 56 },
                                       { 160, 56 }, { 200, 56 }, { 238, 56 },
                                       { 290, 56 }, { 330, 56 }, { 368, 56 },
                                       { 420, 56 }, { 460, 56 }, { 500, 56 } };

    for (auto origin : knobs)
    {
        // The drawn knob matches the default frame drawn over it, pixel for pixel round its centre.
        double difference = 0;
        int count = 0;

        // Only pixels whose centres lie within 12 pixels of the knob's centre at (20, 20) count;
        // the 24 x 24 square bounds that disc.
        for (int y = 8; y < 32; ++y)
            for (int x = 8; x < 32; ++x)
            {
                if (std::hypot (x + 0.5 - 20.0, y + 0.5 - 20.0) > 12.0)
                    continue;

                const auto p = board.getPixelAt (origin.x + x, origin.y + y), q = knob.getPixelAt (x, y);
                difference += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
                ++count;
            }

        // Mean absolute difference per colour channel over the disc; it must stay below 4 out of
        // 255.
        EXPECT_LT (difference / (3.0 * count), 4.0) << "knob at " << origin.x;
    }

    // LED bounds on the board, each 22 x 22 like the lit LED image.
    const juce::Rectangle<int> leds[] = { { 77, 129, 22, 22 }, { 207, 129, 22, 22 }, { 338, 129, 22, 22 }, { 470, 129, 22, 22 } };

    for (auto led : leds)
    {
        const auto lens = centroidOf (board, led, [] (juce::Colour c)
        {
            // A red lens pixel has red above 40 and more than 1.8 times both its green and its
            // blue.
            return c.getRed() > 40 && c.getRed() > 1.8 * c.getGreen() && c.getRed() > 1.8 * c.getBlue();
        });
        EXPECT_GT (lens.count, 40) << "LED at " << led.getX();
        // The lens centroid must lie within one pixel of the bounds' centre, for example (88, 140)
        // for the first LED at 77, 129.
        EXPECT_NEAR (lens.x, led.getCentreX(), 1.0) << "LED at " << led.getX();
        EXPECT_NEAR (lens.y, led.getCentreY(), 1.0) << "LED at " << led.getX();
    }

    const juce::Rectangle<int> footswitches[] = { { 32, 183, 120, 75 }, { 160, 183, 120, 75 }, { 290, 183, 120, 75 }, { 420, 183, 120, 75 } };

    for (auto footswitch : footswitches)
    {
        const auto chrome = centroidOf (board, footswitch, [] (juce::Colour c)
        {
            // Chrome is close to grey, with its channels within 24 of each other, and bright, with
            // luminance over 110.
            const auto spread = juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) - juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
            return spread < 24 && luminance (c) > 110.0f;
        });
        // The light from the top left pulls the bright metal's centroid a little that way.
        EXPECT_GT (chrome.count, 400) << "footswitch at " << footswitch.getX();
        EXPECT_NEAR (chrome.x, footswitch.getCentreX(), 3.5) << "footswitch at " << footswitch.getX();
        EXPECT_NEAR (chrome.y, footswitch.getCentreY(), 3.5) << "footswitch at " << footswitch.getX();
    }

    // The lit LED image's lens is centred in its 22 x 22 bounds, over the drawn lens.
    const auto lit = renderFirstEdition ("pedal-led-on.png");
    // Only nearly opaque pixels of the lit image count, so semi-transparent pixels around the lens
    // are left out.
    const auto glow = centroidOf (lit, lit.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 250; });
    // The centre of 22 x 22 bounds is at 11, 11.
    EXPECT_NEAR (glow.x, 11.0, 0.6);
    EXPECT_NEAR (glow.y, 11.0, 0.6);
}

TEST_F (ImagesTest, BackgroundsHaveADarkTopStripAndALabelUnderEveryControl)
{
    // For each edition: the set, its panels, the centre x of every control, a label band placed
    // relative to a control at x 0, and the fewest ink pixels a label may have.
    struct Panels
    {
        juce::String set;
        std::vector<juce::String> backgrounds;
        std::vector<int> controlCentres;    // x on the panel
        juce::Rectangle<int> labelBand;     // under the control at x 0
        int minimumInk;
    };

    const Panels editions[] = {
        // First edition: the amp bar at (0, 418), its controls 60 x 60 at y 46.
        { "vintorq", { std::begin (backgrounds), std::end (backgrounds) },
          { 226, 318, 392, 475, 558, 641, 724, 807, 883, 973 }, { -38, 530, 76, 20 }, 25 },
        // Second edition: the bar at (166, 418), 70 x 70 knobs 54 apart and 40 x 40 switches.
        { "kelpin", { "kelpin_bg_shore.png", "kelpin_bg_deep.png" },
          { 331, 385, 439, 493, 547, 601, 655, 709, 763, 815, 872 }, { -26, 521, 52, 16 }, 12 },
    };

    for (const auto& edition : editions)
    {
        for (const auto& name : edition.backgrounds)
        {
            const auto panel = ImageSet::render (edition.set, name);
            ASSERT_TRUE (panel.isValid()) << name;

            double strip = 0;
            // Samples every third pixel of the top 100 rows, which makes 34 rows (0 to 99) by 400
            // columns; that product is the divisor of the mean below.
            for (int y = 0; y < 100; y += 3)
                for (int x = 0; x < 1200; x += 3)
                    strip += luminance (panel.getPixelAt (x, y));

            EXPECT_LT (strip / (34.0 * 400.0), 40.0) << name;

            // The editor's grey version label (1135, 580, 60 x 20) needs a dark ground.
            double label = 0;
            // Takes the brightest pixel, not the mean, so a single light spot under the version
            // label fails the check.
            for (int y = 580; y < 600; ++y)
                for (int x = 1135; x < 1195; ++x)
                    label = juce::jmax (label, (double) luminance (panel.getPixelAt (x, y)));

            EXPECT_LT (label, 30.0) << name;

            for (auto cx : edition.controlCentres)
            {
                // Printing is what stands out from the plate in the band just under the control.
                const auto band = edition.labelBand.translated (cx, 0);
                std::vector<float> levels;

                for (int y = band.getY(); y < band.getBottom(); ++y)
                    for (int x = band.getX(); x < band.getRight(); ++x)
                        levels.push_back (luminance (panel.getPixelAt (x, y)));

                // The median luminance of the band is taken as the plate's; it stays on the plate
                // as long as printing covers less than half the band.
                std::nth_element (levels.begin(), levels.begin() + (long) levels.size() / 2, levels.end());
                const auto plate = levels[levels.size() / 2];
                // Ink is any pixel more than 60 luminance away from the plate, lighter or darker.
                const auto ink = centroidOf (panel, band, [plate] (juce::Colour c) { return std::abs (luminance (c) - plate) > 60.0f; });

                EXPECT_GT (ink.count, edition.minimumInk) << name << " control at " << cx;
                // The midpoint of the ink's extent, not its centroid, must lie within 1.5 pixels
                // of the control's centre, so lettering of uneven weight can still pass as
                // centred.
                EXPECT_NEAR ((ink.left + ink.right) * 0.5, cx, 1.5) << name << " control at " << cx;
            }
        }
    }
}

TEST_F (ImagesTest, SecondEditionSetIsListedAndDrawnAtItsSize)
{
    // 7 fixed images plus 60 knob frames of 70 x 70, 67 entries in all.
    std::map<juce::String, std::pair<int, int>> expected {
        { "kelpin_icon_1024.png", { 1024, 1024 } },   { "kelpin_icon_128.png", { 128, 128 } },
        { "quon_3way_down_40px.png", { 40, 40 } },    { "quon_3way_middle_40px.png", { 40, 40 } },
        { "quon_3way_up_40px.png", { 40, 40 } },
        { "kelpin_bg_shore.png", { 1200, 600 } },     { "kelpin_bg_deep.png", { 1200, 600 } },
    };

    for (int frame = 0; frame < 60; ++frame)
        expected["quon_knob00" + juce::String (frame).paddedLeft ('0', 2) + ".png"] = { 70, 70 };

    std::map<juce::String, std::pair<int, int>> listed;

    // Each entry is drawn through its own draw function here, not through ImageSet::render.
    for (const auto& entry : ImageSet::getEntries ("kelpin"))
    {
        listed[entry.fileName] = { entry.width, entry.height };
        const auto image = entry.draw();
        ASSERT_TRUE (image.isValid()) << entry.fileName;
        EXPECT_EQ (image.getWidth(), entry.width) << entry.fileName;
        EXPECT_EQ (image.getHeight(), entry.height) << entry.fileName;
    }

    EXPECT_EQ (listed, expected);

    // The shared set is not drawn again for the second edition, and no set name but the three exists.
    for (const auto& entry : ImageSet::getEntries ("shared"))
        EXPECT_EQ (listed.count (entry.fileName), 0u) << entry.fileName;

    // Set names match case-sensitively, and writing a set that does not exist must fail.
    EXPECT_TRUE (ImageSet::getEntries ("Kelpin").empty());
    EXPECT_TRUE (ImageSet::writeAll ("nothing", juce::File::getSpecialLocation (juce::File::tempDirectory)).failed());
}

TEST_F (ImagesTest, SecondEditionKnobPointerSweepsFromMinimumToMaximum)
{
    double previous = -360.0;

    for (int frame = 0; frame < 60; ++frame)
    {
        // The second edition's knob has a dark pointer, so the weight looks for pixels darker than
        // luminance 120, in a ring from 12.5 to 19 pixels.
        const auto angle = pointerAngle (ImageSet::render ("kelpin", ImageSet::kelpinKnobFileName (frame)), 12.5, 19.0, true);
        EXPECT_GT (angle, previous + 1.5) << "frame " << frame;
        previous = angle;

        if (frame == 0)
            EXPECT_NEAR (angle, -135.0, 4.0);

        if (frame == 59)
            EXPECT_NEAR (angle, 135.0, 4.0);
    }
}

TEST_F (ImagesTest, ThreeWaySwitchShowsItsLeverDownInTheMiddleAndUp)
{
    // The bright chrome of the lever moves from below the pivot (0) onto it (1) and above it (2).
    std::vector<Blob> chrome;

    for (int position = 0; position < 3; ++position)
    {
        // Positions 0, 1 and 2 give the down, middle and up images.
        const auto image = ImageSet::render ("kelpin", ImageSet::kelpinSwitchFileName (position));
        ASSERT_TRUE (image.isValid()) << position;
        // Bright, opaque chrome: alpha over 200 and luminance over 200.
        chrome.push_back (centroidOf (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 200 && luminance (c) > 200.0f; }));
        EXPECT_GT (chrome.back().count, 5) << position;
        // In every position the lever stays near the vertical centre line of the 40 x 40 image.
        EXPECT_NEAR (chrome.back().x, 20.0, 3.0) << position;
    }

    // y grows downwards: the down lever's chrome lies more than 3 pixels lower than the middle
    // one's, which lies more than 3 pixels lower than the up one's.
    EXPECT_GT (chrome[0].y, chrome[1].y + 3.0);
    EXPECT_GT (chrome[1].y, chrome[2].y + 3.0);
    EXPECT_NEAR (chrome[1].y, 20.0, 3.0);  // the light from the top left pulls it up a little
}

TEST_F (ImagesTest, SharedBackgroundsPrintBothModelsNames)
{
    // Each second-edition panel serves two models: a name on each side of the upper grille, where
    // the open pedalboard (x 312 to 887) leaves them in sight.
    for (auto* name : { "kelpin_bg_shore.png", "kelpin_bg_deep.png" })
    {
        const auto panel = ImageSet::render ("kelpin", name);

        // The two name centres lie 432 pixels either side of the panel's middle at 600.
        for (auto centreX : { 168, 1032 })
        {
            // A 260 x 90 box starting at y 150 around each centre; pixels brighter than 170 there
            // count as lettering.
            const juce::Rectangle<int> area (centreX - 130, 150, 260, 90);
            const auto letters = centroidOf (panel, area, [] (juce::Colour c) { return luminance (c) > 170.0f; });
            // At least 800 bright pixels, with their centroid within 20 pixels of the expected
            // centre.
            EXPECT_GT (letters.count, 800) << name << " at " << centreX;
            EXPECT_NEAR (letters.x, centreX, 20.0) << name << " at " << centreX;
        }
    }
}
