/*
 * Checks what TorvoAudioProcessorBase does when nothing overrides it. It gives neutral answers to
 * host queries, passes a block through unchanged, keeps an empty state that a restore does not
 * fill, and has one output channel with no input channel until the channel count is set. It also
 * checks that setSoundSettings replaces the shared pointer it holds. SettingsProbe derives from
 * the base only to reach its protected soundSettings member.
 */
#include "stages/TorvoAudioProcessorBase.h"

#include <gtest/gtest.h>

namespace
{
    struct SettingsProbe : TorvoAudioProcessorBase
    {
        using TorvoAudioProcessorBase::TorvoAudioProcessorBase;
        // Returns a reference to the member itself, so comparing it adds no owner and the
        // use_count check below stays exact.
        const std::shared_ptr<SoundSettings>& held() const { return soundSettings; }
    };
}

TEST (StageBase, GivesNeutralAnswersAndLeavesTheBlockUnchanged)
{
    TorvoAudioProcessorBase stage (std::make_shared<SoundSettings>());

    EXPECT_TRUE (stage.getName().isEmpty());
    EXPECT_EQ (stage.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (stage.acceptsMidi());
    EXPECT_FALSE (stage.producesMidi());
    EXPECT_FALSE (stage.isMidiEffect());
    EXPECT_FALSE (stage.hasEditor());
    EXPECT_EQ (stage.createEditor(), nullptr);
    EXPECT_EQ (stage.getNumPrograms(), 0);
    EXPECT_EQ (stage.getCurrentProgram(), 0);
    EXPECT_TRUE (stage.getProgramName (0).isEmpty());
    EXPECT_EQ (stage.getBypassParameter(), nullptr);

    // Samples run from -7.5 to 7.5, so each one is distinct and nonzero. A block that scaled,
    // zeroed or shifted any of them would fail the comparison below.
    juce::AudioBuffer<float> buffer (1, 16);
    for (int i = 0; i < 16; ++i)
        buffer.setSample (0, i, (float) i - 7.5f);

    // The copy is taken before prepareToPlay and processBlock, so it holds exactly what went in.
    juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;
    stage.prepareToPlay (48000.0, 16);
    stage.processBlock (buffer, midi);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (buffer.getSample (0, i), original.getSample (0, i));

    juce::MemoryBlock state;
    stage.getStateInformation (state);
    EXPECT_EQ (state.getSize(), 0u);

    // Restoring arbitrary bytes still yields an empty state, so setStateInformation keeps nothing
    // it is given.
    const char junk[] = "not a state";
    stage.setStateInformation (junk, (int) sizeof (junk));
    stage.getStateInformation (state);
    EXPECT_EQ (state.getSize(), 0u);
}

TEST (StageBase, HasNoInputChannelUntilTheGraphBuilderGivesItOne)
{
    // A null settings pointer is accepted here, and the bus layout does not depend on it.
    TorvoAudioProcessorBase stage (nullptr);

    EXPECT_EQ (stage.getTotalNumInputChannels(), 0);
    EXPECT_EQ (stage.getTotalNumOutputChannels(), 1);
    EXPECT_EQ (stage.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (stage.getBus (false, 0)->getName(), "Output");

    // One input channel, one output channel, 44100 Hz and 128 samples, the call that the graph
    // builder stands for in the test name.
    stage.setPlayConfigDetails (1, 1, 44100.0, 128);

    EXPECT_EQ (stage.getTotalNumInputChannels(), 1);
    EXPECT_EQ (stage.getTotalNumOutputChannels(), 1);
    EXPECT_EQ (stage.getSampleRate(), 44100.0);
    EXPECT_EQ (stage.getBlockSize(), 128);
}

TEST (StageBase, SetSoundSettingsStoresThePointerEvenWhenEmpty)
{
    auto settings = std::make_shared<SoundSettings>();
    SettingsProbe stage (settings);
    EXPECT_EQ (stage.held(), settings);

    stage.setSoundSettings (nullptr);
    EXPECT_EQ (stage.held(), nullptr);
    // A count of 1 means the stage released its reference when given nullptr, and only the local
    // variable still owns the settings.
    EXPECT_EQ (settings.use_count(), 1);
}
