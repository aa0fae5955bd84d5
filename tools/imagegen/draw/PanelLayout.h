#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the editor puts its controls, in the coordinates of the image drawn beneath them.
namespace PanelLayout
{
    struct Control
    {
        const char* label;
        juce::Rectangle<int> bounds;
        bool isKnob;
    };

    // The amp control bar sits at (0, 418) of the 1200 x 600 panel.
    constexpr int ampBarX = 0;
    constexpr int ampBarY = 418;

    inline juce::Rectangle<int> onPanel (int x, int y, int w, int h) { return { ampBarX + x, ampBarY + y, w, h }; }

    inline std::array<Control, 10> ampControls()
    {
        return { { { "INPUT",    onPanel (196, 46, 60, 60), true },
                   { "FX",       onPanel (288, 46, 60, 60), false },
                   { "DRIVE",    onPanel (362, 46, 60, 60), true },
                   { "BASS",     onPanel (445, 46, 60, 60), true },
                   { "MIDDLE",   onPanel (528, 46, 60, 60), true },
                   { "TREBLE",   onPanel (611, 46, 60, 60), true },
                   { "PRESENCE", onPanel (694, 46, 60, 60), true },
                   { "MASTER",   onPanel (777, 46, 60, 60), true },
                   { "CAB",      onPanel (853, 46, 60, 60), false },
                   { "OUTPUT",   onPanel (943, 46, 60, 60), true } } };
    }

    inline juce::Rectangle<int> clipLed() { return onPanel (246, 36, 22, 22); }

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
