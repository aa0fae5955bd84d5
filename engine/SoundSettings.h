#pragma once

#include "CopyableAtomic.h"
#include "GuardedString.h"
#include "PresetSetting.h"
#include "UserPresetFile.h"

#include <juce_data_structures/juce_data_structures.h>
#include <array>
#include <memory>
#include <string>
#include <vector>

struct TubeSetting
{
    double vPlus = 250.0;
    double rk = 2700.0;
    double vk0 = 2.5;
    double rp = 100000.0;
    double lowPassFbk = 0.0;
    int tubeType = 0;
};

struct IRSetting
{
    juce::String irFileName;
    GuardedString overridingIrFileName; // the editor and a state restore on a host thread write it
    float gain = 6.0f;
};

struct EqBandSetting
{
    juce::String lowIrFileName;
    juce::String highIrFileName;
    float gain = 6.0f;
    float realisticGain = 1.0f;
};

struct MinMaxPair
{
    float min = -10.0f;
    float max = 10.0f;
};

// One amp model as read from its definition. Shared by the amp list, the stages and the editor.
struct SoundSettings
{
    enum MinMaxKind { inputRange = 0, outputRange = 1, driveRange = 2 };

    juce::PropertiesFile::Options options;
    std::vector<std::shared_ptr<PresetSetting>> presets;
    // Written by a state restore on a host's thread, read by the editor on the message thread.
    CopyableAtomic<int> currentPreset { 0 };

    int inputType = 0;
    std::array<TubeSetting, 4> preAmpTubes {};
    TubeSetting powerAmpTube {};
    float hornetDrive = 0.5f;
    float hornetPresence = 0.5f;
    IRSetting cabIr {};
    IRSetting ampIr {};
    int oversamplingFactor = 4;
    int amountOfPreampTubes = 1;
    std::array<EqBandSetting, 5> eqBands {};
    float masterMultiplierOff = 0.0f;
    float masterMultiplier025 = 1.0f;
    float masterMultiplier050 = 1.0f;
    float masterMultiplier075 = 1.0f;
    float masterMultiplier100 = 1.0f;
    juce::String brightFileName;
    float brightEQGain = 0.0f;
    int eqSampleLimit = 0;
    std::array<MinMaxPair, 3> maxMin { MinMaxPair { -24.0f, 24.0f }, MinMaxPair { -10.0f, 10.0f }, MinMaxPair { -10.0f, 10.0f } };

    std::array<std::string, 9> knobSkinPrefixes { "knobSilver", "knobBlack", "knobCream", "knobChrome", "knobRed",
                                                  "knobVintage", "knobMetal", "knobAmber", "knobJade" };
    int selectedKnob = 0;
    juce::String mainBackgroundImageFileName;

    juce::String name { "Unknown" };

    // Writes the user presets of this model to its user-preset file; false when the file could
    // not be written, and the presets in memory stay as they are. A damaged file is moved aside
    // first (the result names the backup).
    UserPresetFile::WriteResult saveUserPresets();

    JUCE_LEAK_DETECTOR (SoundSettings)
};
