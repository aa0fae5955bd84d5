/*
 * Tests how the processor picks the current amp model and applies that amp's current preset. It
 * covers which parameters a preset sets or leaves alone, how the preset's cabinet choice reaches
 * the amp collection, and what out-of-range indices, missing presets or states, or no amps at all
 * do. The fixture builds two amp models with makeAmp and makePreset and installs them through
 * useAmps. Each test then moves indices on the collection directly and calls applyCurrentPreset,
 * soundSettingsChanged or updateCabIr, reading the results back from the value tree state and the
 * collection's fields.
 */
#include "TestDefinitions.h"
#include "TorvoAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // Reads the parameter in its own range rather than normalised to 0..1, from the atomic the
    // value tree state keeps for it.
    float valueOf (TorvoAudioProcessor& processor, const char* id)
    {
        return processor.getValueTreeState().getRawParameterValue (id)->load();
    }

    // Converts a value from the parameter's range to 0..1 and sets it as a host would, so the
    // processor's listeners hear of it.
    void setValue (TorvoAudioProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Two amp models: "Alpha" with three presets, "Beta" with one.
    class Selection : public ::testing::Test
    {
    protected:
        // Alpha's preset 0 also holds the three live entries input, output and
        // leftRightInputSwitch, which the tests expect a preset never to overwrite. Preset 1 names
        // a custom cabinet file, and preset 2's state carries a tag the processor does not read.
        void SetUp() override
        {
            auto alpha = makeAmp ("Alpha");
            alpha->presets.push_back (makePreset ("Warm", { { "drive", 0.2 }, { "bass", 0.3 }, { "input", 0.9 },
                                                            { "output", 0.9 }, { "leftRightInputSwitch", 1.0 } }));
            // Factory cabinet 2 with the cabinet switched off, so the first apply can be seen on
            // both collection fields.
            alpha->presets.back()->factoryCabIrIndex = 2;
            alpha->presets.back()->cabInUse = false;
            alpha->presets.push_back (makePreset ("Custom", { { "drive", 0.8 } }));
            alpha->presets.back()->customIRFileName = customFile.getFullPathName();
            alpha->presets.push_back (makePreset ("Foreign", { { "drive", 0.1 } }));
            alpha->presets.back()->state->setTagName ("SomethingElse");
            alpha->presets.back()->factoryCabIrIndex = 1;

            auto beta = makeAmp ("Beta");
            beta->presets.push_back (makePreset ("Only", { { "drive", 0.6 }, { "master", 0.4 } }));
            beta->presets.back()->factoryCabIrIndex = 3;

            useAmps (processor, { alpha, beta });
        }

        std::shared_ptr<SoundSettings> amp (size_t index) { return processor.getAmpCollection().amps[index]; }

        // Declared before the processor, so the cabinet file is on disk before the processor is
        // constructed.
        const juce::File customFile = writeCabinetWav (homeFile ("Music/cab.wav"));
        TorvoAudioProcessor processor;
    };
}

TEST_F (Selection, CurrentAmpFallsBackToTheFirstAndIsNoneWithoutAmps)
{
    auto& collection = processor.getAmpCollection();
    // Index 2 is past the two amps, and -1 and 1000 lie outside too; each of these three falls
    // back to amp 0.
    const struct { int index; size_t expected; } cases[] = { { 0, 0 }, { 1, 1 }, { 2, 0 }, { -1, 0 }, { 1000, 0 } };

    for (const auto& c : cases)
    {
        collection.currentAmpIndex = c.index;
        EXPECT_EQ (processor.getCurrentSoundSettings(), amp (c.expected)) << c.index;
    }

    // With no amps and any index, there is no current sound settings object.
    collection.amps.clear();
    collection.currentAmpIndex = 0;
    EXPECT_EQ (processor.getCurrentSoundSettings(), nullptr);

    // Nothing to do, nothing breaks.
    setValue (processor, "drive", 0.33f);
    // Each of these calls must return without a current amp and leave drive at the 0.33 just set.
    processor.applyCurrentPreset();
    processor.soundSettingsChanged (false);
    processor.updateCabIr();
    EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.33f);
}

TEST_F (Selection, ApplyingAPresetSetsItsValuesButTheThreeLiveOnesAndItsCabinet)
{
    // The three live parameters and middle are moved away from what preset 0 holds, so the asserts
    // can tell kept values from applied ones.
    setValue (processor, "input", 0.15f);
    setValue (processor, "output", 0.25f);
    setValue (processor, "leftRightInputSwitch", 0.0f);
    setValue (processor, "middle", 0.05f);

    processor.applyCurrentPreset();

    EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.2f);
    EXPECT_FLOAT_EQ (valueOf (processor, "bass"), 0.3f);
    EXPECT_FLOAT_EQ (valueOf (processor, "input"), 0.15f);
    EXPECT_FLOAT_EQ (valueOf (processor, "output"), 0.25f);
    EXPECT_FLOAT_EQ (valueOf (processor, "leftRightInputSwitch"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "middle"), 0.5f) << "a parameter the preset lacks takes its default";

    const auto& collection = processor.getAmpCollection();
    EXPECT_EQ (collection.selectedFactoryIr, 2);
    EXPECT_FALSE (collection.cabIrOn);
    EXPECT_FALSE (collection.customIrInUse);

    // A preset that lacks the live entries keeps them too.
    amp (0)->currentPreset = 1;
    // Preset 1 holds only drive, so bass and middle go to their defaults while input and output
    // still keep 0.15 and 0.25. Its custom file turns customIrInUse on.
    processor.applyCurrentPreset();
    EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.8f);
    EXPECT_FLOAT_EQ (valueOf (processor, "input"), 0.15f);
    EXPECT_FLOAT_EQ (valueOf (processor, "output"), 0.25f);
    EXPECT_TRUE (collection.customIrInUse);
    EXPECT_EQ (collection.customIrFilename, customFile.getFullPathName());
    // Preset 0 switched the cabinet off; applying preset 1 turns it back on.
    EXPECT_TRUE (collection.cabIrOn);
}

TEST_F (Selection, APresetWithoutCustomFileKeepsTheOldPath)
{
    amp (0)->currentPreset = 1;
    processor.applyCurrentPreset();

    // Preset 0 names no custom file: custom use goes off, but the path from preset 1 stays in
    // customIrFilename.
    amp (0)->currentPreset = 0;
    processor.applyCurrentPreset();

    const auto& collection = processor.getAmpCollection();
    EXPECT_FALSE (collection.customIrInUse);
    EXPECT_EQ (collection.customIrFilename, customFile.getFullPathName());
}

TEST_F (Selection, AForeignOrMissingStateSetsNoParametersButTheCabinet)
{
    setValue (processor, "drive", 0.44f);
    amp (0)->currentPreset = 2;
    // The foreign tag keeps drive at 0.44, yet the preset's factory cabinet 1 is still applied.
    processor.applyCurrentPreset();

    EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.44f);
    EXPECT_EQ (processor.getAmpCollection().selectedFactoryIr, 1);

    // With no state at all, the parameters again stay and only the cabinet index, now 3, is taken.
    amp (0)->presets[2]->state.reset();
    amp (0)->presets[2]->factoryCabIrIndex = 3;
    processor.applyCurrentPreset();
    EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.44f);
    EXPECT_EQ (processor.getAmpCollection().selectedFactoryIr, 3);
}

TEST_F (Selection, AnOutOfRangeOrEmptyPresetDoesNothing)
{
    setValue (processor, "drive", 0.44f);
    auto& collection = processor.getAmpCollection();
    collection.selectedFactoryIr = 1;

    // Alpha has three presets, so 3, -1 and 100 are all out of range and neither the parameters
    // nor the cabinet index 1 may move.
    for (const int index : { 3, -1, 100 })
    {
        amp (0)->currentPreset = index;
        processor.applyCurrentPreset();
        EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.44f) << index;
        EXPECT_EQ (collection.selectedFactoryIr, 1) << index;
    }

    amp (0)->currentPreset = 0;
    // An index that is in range but points at a null preset also changes nothing.
    amp (0)->presets[0].reset();
    processor.applyCurrentPreset();
    EXPECT_EQ (collection.selectedFactoryIr, 1);
}

TEST_F (Selection, AnAmpChangeAppliesItsPresetOnlyWhileAnEditorIsOpen)
{
    setValue (processor, "drive", 0.44f);
    setValue (processor, "input", 0.1f);
    auto& collection = processor.getAmpCollection();

    collection.currentAmpIndex = 1;
    // Without an editor, switching to Beta applies nothing: drive stays 0.44 and the factory
    // cabinet stays at 0.
    processor.soundSettingsChanged (false);
    EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.44f);
    EXPECT_EQ (collection.selectedFactoryIr, 0);

    // An editor must exist before soundSettingsChanged will apply a preset at all.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    // A true argument stands for a restore, which keeps the restored parameters rather than
    // applying the preset.
    processor.soundSettingsChanged (true);
    EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.44f) << "a restore keeps the parameters";

    processor.soundSettingsChanged (false);
    // Beta's only preset is applied: drive 0.6 and master 0.4 come from it, factory cabinet 3 from
    // its index, and input stays 0.1.
    EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.6f);
    EXPECT_FLOAT_EQ (valueOf (processor, "master"), 0.4f);
    EXPECT_FLOAT_EQ (valueOf (processor, "input"), 0.1f);
    EXPECT_EQ (collection.selectedFactoryIr, 3);

    // The processor is told of the editor's end before the unique_ptr deletes it when the test
    // returns.
    processor.editorBeingDeleted (editor.get());
}

TEST_F (Selection, CabinetReloadBeforeTheFirstPreparationChangesNothing)
{
    auto& collection = processor.getAmpCollection();
    collection.selectedFactoryIr = 2;
    // prepareToPlay has not run, so there is no cabinet node; the reload leaves the selection and
    // the cabinet switch as they were.
    processor.updateCabIr();

    EXPECT_EQ (processor.getCabSimNode(), nullptr);
    EXPECT_EQ (collection.selectedFactoryIr, 2);
    EXPECT_TRUE (collection.cabIrOn);
}
