/*
 * Checks the parameter layout a host sees: twenty-four parameters in a fixed order, each with its
 * id, display name, kind (switch or 0..1 knob), range and default. It then checks how values snap
 * when set. Ids outside the layout have no parameter. Each slot in the edition's parameter table
 * gets a reader pointing at that parameter's raw value.
 */
#include "Edition.h"
#include "TorvoAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // One row per host parameter; isSwitch decides whether the row must be an AudioParameterBool
    // or an AudioParameterFloat knob.
    struct Expected
    {
        const char* id;
        const char* name;
        bool isSwitch;
    };

    // The rows are compared by index with getParameters(), so this order is the host order;
    // inserting or moving an entry fails the first test.
    const Expected layout[] = {
        { "input", "Input", false }, { "fx", "FX", true }, { "drive", "Drive", false },
        { "bass", "Bass", false }, { "middle", "Middle", false }, { "trebble", "Treble", false },
        { "presence", "Presence", false }, { "master", "Master", false }, { "output", "Output", false },
        { "effects_od_drive", "OD Drive", false }, { "effects_od_tone", "OD Tone", false },
        { "effects_od_level", "OD Level", false }, { "effects_od_on", "OD on", true },
        { "effects_ng_on", "NG on", true }, { "leftRightInputSwitch", "Input L/R", true },
        { "effects_ng_threshold", "NG Threshold", false }, { "effects_dly_on", "Delay On", true },
        { "effects_dly_time", "Delay Time", false }, { "effects_dly_fb", "Delay Feedback", false },
        { "effects_dly_mix", "Delay Mix", false }, { "effects_reverb_on", "Reverb On", true },
        { "effects_reverb_time", "Reverb Time", false }, { "effects_reverb_tone", "Reverb Tone", false },
        { "effects_reverb_mix", "Reverb Mix", false },
    };
}

// Defaults are the layout's; the first amp's preset may have moved the current values.
TEST (Parameters, LayoutHasTheTwentyFourParametersInHostOrder)
{
    TorvoAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Asserted before the loop because the loop indexes layout by i; any other count would read
    // past the array.
    ASSERT_EQ (parameters.size(), 24);

    for (int i = 0; i < parameters.size(); ++i)
    {
        SCOPED_TRACE (layout[i].id);
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, layout[i].id);
        // A maximum length of 100 is longer than every name here, so no name comes back shortened.
        EXPECT_EQ (withId->getName (100), layout[i].name);
        EXPECT_TRUE (withId->getLabel().isEmpty());

        if (layout[i].isSwitch)
        {
            auto* flag = dynamic_cast<juce::AudioParameterBool*> (withId);
            ASSERT_NE (flag, nullptr);
            // Switch defaults are normalised values, so 0 means off.
            EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (flag)->getDefaultValue(), 0.0f);
        }
        else
        {
            auto* knob = dynamic_cast<juce::AudioParameterFloat*> (withId);
            ASSERT_NE (knob, nullptr);
            EXPECT_EQ (knob->range.start, 0.0f);
            EXPECT_EQ (knob->range.end, 1.0f);
            EXPECT_FLOAT_EQ (knob->range.interval, 0.01f);
            EXPECT_EQ (knob->range.skew, 1.0f);
            // With a 0..1 range and skew 1 the normalised default equals the real one, so 0.5 is
            // the knob's middle.
            EXPECT_FLOAT_EQ (static_cast<juce::RangedAudioParameter*> (knob)->getDefaultValue(), 0.5f);
        }
    }
}

TEST (Parameters, KnobsSnapToHundredthsAndSwitchesAreZeroOrOne)
{
    TorvoAudioProcessor processor;
    auto& tree = processor.getValueTreeState();

    auto* drive = tree.getParameter ("drive");
    drive->setValueNotifyingHost (0.337f);
    // Example: 0.337 on a 0..1 range with interval 0.01 snaps to the nearest hundredth, and the
    // raw value holds 0.34.
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("drive")->load(), 0.34f);

    auto* fx = tree.getParameter ("fx");
    fx->setValueNotifyingHost (0.7f);
    // The switch rounds the normalised value, so 0.7 stores 1 and 0.2 stores 0.
    EXPECT_EQ (tree.getRawParameterValue ("fx")->load(), 1.0f);
    fx->setValueNotifyingHost (0.2f);
    EXPECT_EQ (tree.getRawParameterValue ("fx")->load(), 0.0f);
}

TEST (Parameters, IdsThatNameNoParameterGiveNoRawValue)
{
    TorvoAudioProcessor processor;
    auto& tree = processor.getValueTreeState();

    // The tree answers nullptr for unknown ids rather than creating anything.
    for (auto* id : { "depth", "bright", "cabSim_type" })
    {
        EXPECT_EQ (tree.getParameter (id), nullptr) << id;
        EXPECT_EQ (tree.getRawParameterValue (id), nullptr) << id;
    }

    // Their slots hold readers of nothing; every parameter's slot holds a reader of it.
    EXPECT_FALSE (processor.getParameterReader (ParameterSlot::depth).hasParameter());
    // These slots exist in ParameterSlot, yet their readers have no source.
    EXPECT_FALSE (processor.getParameterReader (ParameterSlot::cabSimType).hasParameter());

    // The reader's source and the tree's raw value must be the same atomic, compared by address.
    for (const auto& row : getEdition().getParameterTable().getRows())
        EXPECT_EQ (processor.getParameterReader (row.slot).getSource(), tree.getRawParameterValue (row.id)) << row.id;

    // The value tree's type is a fixed string; a ValueTree writes it as the root's name when
    // turned into XML.
    EXPECT_EQ (tree.state.getType().toString(), "TorvoV100");
}
