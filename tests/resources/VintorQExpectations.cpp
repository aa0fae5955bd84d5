/*
 * Supplies the fixed figures that the resource and spine tests check this edition's embedded files
 * and controls against. It defines the same expectedEdition function as the other edition's file,
 * so a test binary links only one of the two.
 */
#include "EditionExpectations.h"

const EditionExpectations& expectedEdition()
{
    // Built once on the first call; every caller gets a reference to the same object.
    static const EditionExpectations edition {
        "editions/vintorq/resources",
        { "Aurora.tvdf", "Copper.tvdf", "Ember.tvdf", "Obsidian.tvdf" },
        192,
        183,
        { { 192000.0, 3840, 36 }, { 192000.0, 9600, 4 } },
        9600, 3840,
        4, { 0, 1, 2, 3 },
        { { "vintorq_icon_128.png", 128, 128 }, { "vintorq_icon_1024.png", 1024, 1024 },
          { "vintor_3way_down.png", 60, 60 }, { "vintor_3way_up.png", 60, 60 } },
        { "memory:vintorq_bg_aurora.png", "memory:vintorq_bg_copper.png",
          "memory:vintorq_bg_ember.png", "memory:vintorq_bg_obsidian.png" },
        "vintor_knob_00", 60,
        { "input", "fx", "drive", "bass", "middle", "trebble", "presence", "master", "output",
          "effects_od_drive", "effects_od_tone", "effects_od_level", "effects_od_on", "effects_ng_on",
          "leftRightInputSwitch", "effects_ng_threshold", "effects_dly_on", "effects_dly_time",
          "effects_dly_fb", "effects_dly_mix", "effects_reverb_on", "effects_reverb_time",
          "effects_reverb_tone", "effects_reverb_mix" },
        true,
        { 0, 1, 2, 3 }
    };
    return edition;
}
