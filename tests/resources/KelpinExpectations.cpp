/*
 * Supplies the fixed figures that the resource and spine tests check one edition's embedded files
 * and controls against. These are its resource folder, definition files, table counts, response
 * formats, tone bands and their order, own images, backgrounds, knob frames and control IDs.
 */
#include "EditionExpectations.h"

const EditionExpectations& expectedEdition()
{
    // A function-local static is built once, on the first call, and lives until program end, so
    // every caller shares one object and the returned reference never dangles.
    static const EditionExpectations edition {
        "editions/kelpin/resources",
        { "Seaglass Clean.tvdf", "Driftwood Crunch.tvdf", "Undertow Lead.tvdf", "Fathom Thunder.tvdf" },
        224,
        180,
        { { 192000.0, 1920, 36 }, { 192000.0, 9600, 4 }, { 48000.0, 9600, 2 } },
        9600, 1920,
        5, { 4, 0, 1, 2, 3 },   // depth, the fifth entry, sits below bass
        { { "kelpin_icon_1024.png", 1024, 1024 }, { "kelpin_icon_128.png", 128, 128 },
          { "quon_3way_down_40px.png", 40, 40 }, { "quon_3way_middle_40px.png", 40, 40 },
          { "quon_3way_up_40px.png", 40, 40 } },
        { "memory:kelpin_bg_shore.png", "memory:kelpin_bg_shore.png",
          "memory:kelpin_bg_deep.png", "memory:kelpin_bg_deep.png" },
        "quon_knob00", 70,
        { "input", "fx", "drive", "bass", "middle", "trebble", "depth", "presence", "master", "cabSim_type",
          "output", "effects_od_drive", "effects_od_tone", "effects_od_level", "effects_od_on", "effects_ng_on",
          "leftRightInputSwitch", "effects_ng_threshold", "effects_dly_on", "effects_dly_time",
          "effects_dly_fb", "effects_dly_mix", "effects_reverb_on", "effects_reverb_time",
          "effects_reverb_tone", "effects_reverb_mix" },
        false,
        { 0, 1, 2, 3 }
    };
    return edition;
}
