#pragma once

// Where the processor keeps its reader of each host parameter: one slot per parameter of either
// edition. A slot whose parameter the edition does not have holds a reader of nothing.
enum class ParameterSlot
{
    input, fx, drive, bass, middle, trebble, depth, presence, master, cabSimType, output,
    effectsOdDrive, effectsOdTone, effectsOdLevel, effectsOdOn, effectsNgOn, leftRightInputSwitch,
    effectsNgThreshold, effectsDlyOn, effectsDlyTime, effectsDlyFb, effectsDlyMix,
    effectsReverbOn, effectsReverbTime, effectsReverbTone, effectsReverbMix,
    count
};

inline constexpr int numParameterSlots = (int) ParameterSlot::count;
