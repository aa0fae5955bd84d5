/*
 * Fixes the string IDs by which the engine, the editor and stored state name each parameter, and
 * the type name of the parameter tree. Saved states and presets key their entries on these
 * strings, so changing one leaves older stored values unmatched.
 */
#pragma once

// Parameter IDs shared by the engine and the editor, in their definition order.
namespace ParameterIds
{
    // Each value is also the "id" of a PARAM entry in the state tree, so the strings must stay
    // distinct from one another.
    inline constexpr const char* input                 = "input";
    inline constexpr const char* fx                    = "fx";
    inline constexpr const char* drive                 = "drive";
    inline constexpr const char* bass                  = "bass";
    inline constexpr const char* middle                = "middle";
    inline constexpr const char* trebble               = "trebble";
    inline constexpr const char* presence              = "presence";
    inline constexpr const char* master                = "master";
    inline constexpr const char* depth                 = "depth";
    inline constexpr const char* bright                = "bright";
    inline constexpr const char* cabSimType            = "cabSim_type";
    inline constexpr const char* output                = "output";
    // Like input and output, this follows the player rather than the preset: applying a preset
    // keeps its current value.
    inline constexpr const char* leftRightInputSwitch  = "leftRightInputSwitch";
    inline constexpr const char* effectsOdDrive        = "effects_od_drive";
    inline constexpr const char* effectsOdTone         = "effects_od_tone";
    inline constexpr const char* effectsOdLevel        = "effects_od_level";
    inline constexpr const char* effectsOdOn           = "effects_od_on";
    inline constexpr const char* effectsNgOn           = "effects_ng_on";
    inline constexpr const char* effectsNgThreshold    = "effects_ng_threshold";
    inline constexpr const char* effectsReverbOn       = "effects_reverb_on";
    inline constexpr const char* effectsReverbTime     = "effects_reverb_time";
    inline constexpr const char* effectsReverbTone     = "effects_reverb_tone";
    inline constexpr const char* effectsReverbMix      = "effects_reverb_mix";
    inline constexpr const char* effectsDlyOn          = "effects_dly_on";
    inline constexpr const char* effectsDlyTime        = "effects_dly_time";
    inline constexpr const char* effectsDlyFb          = "effects_dly_fb";
    inline constexpr const char* effectsDlyMix         = "effects_dly_mix";
}

// The state type of the parameter tree.
inline constexpr const char* parameterStateType = "TorvoV100";
