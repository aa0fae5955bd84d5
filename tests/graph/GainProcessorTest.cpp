/*
 * Checks the gain stage: its knob (0 to 1) maps straight onto a decibel range taken from the
 * settings entry of the stage's own kind. Levels of -100 dB and below are muted, the range is kept
 * when no settings come, and level changes ramp in decibels. Each test wires a test knob in,
 * prepares the stage mono and hands it settings. It then runs blocks of ones, so each output
 * sample is the linear gain applied.
 */
#include "stages/GainProcessor.h"

#include "GraphTestSupport.h"
#include "TestParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // Settings with only the given kind's {min dB, max dB} entry filled; kind is used directly as
    // the index into maxMin.
    std::shared_ptr<SoundSettings> settingsWithRange (int kind, float minDb, float maxDb)
    {
        auto settings = std::make_shared<SoundSettings>();
        settings->maxMin[(size_t) kind] = { minDb, maxDb };
        return settings;
    }

    // Output of a block of ones at the knob value, once the level has moved there.
    float gainAt (GainProcessor& stage, std::atomic<float>& knob, float value)
    {
        knob = value;
        juce::AudioBuffer<float> buffer (1, 8);
        juce::MidiBuffer midi;

        // 800 samples run at the new knob value before the last block is read, so a ramp started
        // by the change has run out by then.
        for (int block = 0; block < 100; ++block)
        {
            // Refilled every block because processBlock scales the buffer in place; without this
            // the gain would compound from block to block.
            for (int i = 0; i < 8; ++i)
                buffer.setSample (0, i, 1.0f);

            stage.processBlock (buffer, midi);
        }

        for (int i = 1; i < 8; ++i)
            EXPECT_EQ (buffer.getSample (0, i), buffer.getSample (0, 0));

        return buffer.getSample (0, 0);
    }
}

TEST (GainProcessor, TurnsTheKnobIntoDecibelsOverTheDefinitionRange)
{
    struct Case
    {
        int kind;
        float minDb, maxDb, value, expectedGain;
    };

    // Worked through: -10..10 dB at 0.0 gives -10 dB, 10^(-10/20) = 0.316228. -20..0 at 0.75 gives
    // -20 + 0.75 x 20 = -5 dB, 0.562341. -100..0 at 0.01 gives -99 dB. -140..0 at 0.25 gives -105
    // dB, which is muted, while 0.5 gives -70 dB.
    const Case cases[] {
        { SoundSettings::driveRange, -10.0f, 10.0f, 0.0f, 0.316228f },
        { SoundSettings::driveRange, -10.0f, 10.0f, 0.5f, 1.0f },
        { SoundSettings::driveRange, -10.0f, 10.0f, 1.0f, 3.162278f },
        { SoundSettings::outputRange, -20.0f, 0.0f, 0.75f, 0.562341f },
        // The floor: exactly -100 dB and below mute, anything above does not.
        { SoundSettings::outputRange, -100.0f, 0.0f, 0.0f, 0.0f },
        { SoundSettings::outputRange, -100.0f, 0.0f, 0.01f, 1.122018e-5f },
        { SoundSettings::outputRange, -140.0f, 0.0f, 0.25f, 0.0f },
        { SoundSettings::outputRange, -140.0f, 0.0f, 0.5f, 3.162278e-4f },
        // A reversed range turns the knob around.
        { SoundSettings::driveRange, 10.0f, -10.0f, 1.0f, 0.316228f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("kind ") + juce::String (c.kind) + " range " + juce::String (c.minDb) + ".."
                      + juce::String (c.maxDb) + " value " + juce::String (c.value));

        std::atomic<float> knob { 0.5f };
        GainProcessor stage (nullptr, c.kind);
        stage.parameterValue = TestParameters::knob (knob);
        graphtest::prepareStage (stage, 48000.0, 8);
        stage.setSoundSettings (settingsWithRange (c.kind, c.minDb, c.maxDb));

        const auto gain = gainAt (stage, knob, c.value);

        // A mute is checked exactly; other gains are checked as a ratio, so the tolerance stays
        // relative even for gains near 1e-5.
        if (c.expectedGain == 0.0f)
            EXPECT_EQ (gain, 0.0f);
        else
            EXPECT_NEAR (gain / c.expectedGain, 1.0f, 1.0e-4f);
    }
}

TEST (GainProcessor, TakesItsRangeFromItsOwnKindOnlyAndKeepsItWithoutADefinition)
{
    std::atomic<float> knob { 0.5f };
    GainProcessor stage (nullptr, SoundSettings::outputRange);
    stage.parameterValue = TestParameters::knob (knob);
    graphtest::prepareStage (stage, 48000.0, 8);

    // Before any definition: -24..+24 dB.
    EXPECT_NEAR (gainAt (stage, knob, 1.0f), 15.848932f, 1.0e-3f);
    EXPECT_NEAR (gainAt (stage, knob, 0.0f), 0.0630957f, 1.0e-5f);

    // Each kind gets a different range so reading the wrong entry would show. Only the output
    // entry, -6..+6 dB, gives knob 1 the 6 dB = 1.995262 checked next; input would give 60 dB and
    // drive 30 dB.
    auto settings = std::make_shared<SoundSettings>();
    settings->maxMin[SoundSettings::inputRange] = { -60.0f, 60.0f };
    settings->maxMin[SoundSettings::outputRange] = { -6.0f, 6.0f };
    settings->maxMin[SoundSettings::driveRange] = { -30.0f, 30.0f };
    stage.setSoundSettings (settings);
    EXPECT_NEAR (gainAt (stage, knob, 1.0f), 1.995262f, 1.0e-4f);

    // Null settings keep the last range instead of falling back to -24..+24, so knob 1 still gives
    // 6 dB.
    stage.setSoundSettings (nullptr);
    EXPECT_NEAR (gainAt (stage, knob, 1.0f), 1.995262f, 1.0e-4f);
    EXPECT_EQ (stage.getName(), "Input Gain");
    EXPECT_EQ (GainProcessor (nullptr, SoundSettings::driveRange).getName(), "Input Gain");
}

TEST (GainProcessor, AKnobMoveRampsTheLevelInDecibelsFromTheNextBlockOnThenHoldsIt)
{
    std::atomic<float> knob { 0.5f };
    GainProcessor stage (nullptr, SoundSettings::driveRange);
    stage.parameterValue = TestParameters::knob (knob);
    graphtest::prepareStage (stage, 48000.0, 64);
    stage.setSoundSettings (settingsWithRange (SoundSettings::driveRange, -10.0f, 10.0f));

    juce::AudioBuffer<float> buffer (1, 64);
    juce::MidiBuffer midi;
    const auto rampSamples = (int) (48000.0 * SmoothedReader::rampSeconds);

    for (const auto [from, to] : { std::pair { 0.5f, 1.0f }, std::pair { 1.0f, 0.0f } })
    {
        SCOPED_TRACE (juce::String (from) + " to " + juce::String (to));
        knob = to;
        std::vector<float> out;

        for (int block = 0; block < 2 * rampSamples / 64; ++block)
        {
            for (int i = 0; i < 64; ++i)
                buffer.setSample (0, i, 1.0f);

            stage.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 64);
        }

        const auto dB = [] (float value) { return value * 20.0f - 10.0f; };
        // Per-sample dB step; for 0.5 to 1 it is 10 / rampSamples. Sample i is expected at from +
        // step x (i + 1), so the first sample of the block after the knob move has already taken
        // one step.
        const auto step = (dB (to) - dB (from)) / (float) rampSamples;

        // Straight in dB from the old level, then exactly the new one.
        for (int i = 0; i < rampSamples; ++i)
            ASSERT_NEAR (juce::Decibels::gainToDecibels (out[(size_t) i]), dB (from) + step * (float) (i + 1), 1.0e-3f) << i;

        // After the ramp the level must equal the target exactly, not merely come close to it.
        for (auto i = (size_t) rampSamples; i < out.size(); ++i)
            ASSERT_EQ (out[i], juce::Decibels::decibelsToGain (dB (to))) << i;
    }
}
