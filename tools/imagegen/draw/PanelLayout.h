#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// Where the editor puts its controls, in the coordinates of the image drawn beneath them.
namespace PanelLayout
{
    struct Control
    {
        const char* label;
        juce::Rectangle<int> bounds;
        bool isKnob;
    };

    // One edition's amp control bar as the editor places it, and what its panel prints.
    struct AmpBar
    {
        std::vector<Control> controls;      // left to right
        juce::Rectangle<int> clipLed;
        int fxIndex;                        // the fx switch among controls
        int cabIndex;                       // the cabinet switch among controls
        const char* productName;            // printed under the wordmark
        const char* plateName;              // printed on the plate
        const char* cabLegend;              // printed over the cabinet switch
        float labelHeight;
        float labelBaseline;
        bool knobScales;                    // room for a printed scale round each knob
        int knobSize;
        int switchSize;
    };

    // First edition: the bar at (0, 418) of the 1200 x 600 panel, 60 x 60 controls at y 46.
    inline AmpBar vintorqAmpBar()
    {
        auto at = [] (int x, int y, int w, int h) { return juce::Rectangle<int> (x, 418 + y, w, h); };
        return { { { "INPUT",    at (196, 46, 60, 60), true },
                   { "FX",       at (288, 46, 60, 60), false },
                   { "DRIVE",    at (362, 46, 60, 60), true },
                   { "BASS",     at (445, 46, 60, 60), true },
                   { "MIDDLE",   at (528, 46, 60, 60), true },
                   { "TREBLE",   at (611, 46, 60, 60), true },
                   { "PRESENCE", at (694, 46, 60, 60), true },
                   { "MASTER",   at (777, 46, 60, 60), true },
                   { "CAB",      at (853, 46, 60, 60), false },
                   { "OUTPUT",   at (943, 46, 60, 60), true } },
                 at (246, 36, 22, 22), 1, 8, "VINTOR  Q", "VINTOR Q", "BYPASS", 12.5f, 546.0f, true, 60, 60 };
    }

    // Second edition: the bar at (166, 418), 70 x 70 knobs 54 pixels apart, 40 x 40 switch images
    // in the top-left corner of their bounds.
    inline AmpBar kelpinAmpBar()
    {
        auto at = [] (int x, int y, int w, int h) { return juce::Rectangle<int> (166 + x, 418 + y, w, h); };
        return { { { "INPUT",    at (130, 32, 70, 70), true },
                   { "FX",       at (199, 46, 40, 40), false },
                   { "DRIVE",    at (238, 32, 70, 70), true },
                   { "BASS",     at (292, 32, 70, 70), true },
                   { "MIDDLE",   at (346, 32, 70, 70), true },
                   { "TREBLE",   at (400, 32, 70, 70), true },
                   { "DEPTH",    at (454, 32, 70, 70), true },
                   { "PRESENCE", at (508, 32, 70, 70), true },
                   { "MASTER",   at (562, 32, 70, 70), true },
                   { "CAB",      at (629, 46, 40, 40), false },
                   { "OUTPUT",   at (671, 32, 70, 70), true } },
                 at (176, 16, 22, 22), 1, 9, "K E L P I N", "KELPIN", "OFF", 8.5f, 533.0f, false, 70, 40 };
    }

    inline AmpBar ampBar (const juce::String& edition)
    {
        return edition == "kelpin" ? kelpinAmpBar() : vintorqAmpBar();
    }

    // Standalone input-channel switch and version label, below the control bar.
    inline juce::Rectangle<int> inputSwitch() { return { 312, 582, 27, 14 }; }
    inline juce::Rectangle<int> versionLabel() { return { 1135, 580, 60, 20 }; }

    // Top bar: its controls need a dark strip across the top.
    constexpr int topStripHeight = 106;

    // The pedalboard: 575 x 275 at (312, 162) of the panel, controls in its own coordinates.
    constexpr int pedalboardWidth = 575;
    constexpr int pedalboardHeight = 275;

    struct Pedal
    {
        const char* name;
        juce::Rectangle<int> footswitch;
        juce::Rectangle<int> led;
        std::array<const char*, 3> knobLabels;
        std::array<juce::Rectangle<int>, 3> knobs;
        int knobCount;
    };

    inline std::array<Pedal, 4> pedals()
    {
        return { { { "NOISE GATE", { 32, 183, 120, 75 }, { 77, 129, 22, 22 }, { "THRESHOLD", "", "" },
                     { { { 70, 56, 40, 40 }, {}, {} } }, 1 },
                   { "OVERDRIVE", { 160, 183, 120, 75 }, { 207, 129, 22, 22 }, { "DRIVE", "TONE", "LEVEL" },
                     { { { 160, 56, 40, 40 }, { 200, 56, 40, 40 }, { 238, 56, 40, 40 } } }, 3 },
                   { "DELAY", { 290, 183, 120, 75 }, { 338, 129, 22, 22 }, { "TIME", "FDBK", "MIX" },
                     { { { 290, 56, 40, 40 }, { 330, 56, 40, 40 }, { 368, 56, 40, 40 } } }, 3 },
                   { "REVERB", { 420, 183, 120, 75 }, { 470, 129, 22, 22 }, { "TIME", "TONE", "MIX" },
                     { { { 420, 56, 40, 40 }, { 460, 56, 40, 40 }, { 500, 56, 40, 40 } } }, 3 } } };
    }
}
