// Pins the voicing of the amp models of the edition the program links, measured through the real
// processor at 48 kHz.
#include "EditionSettings.h"
#include "VoicingMeter.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
    VoicingMeter& meter()
    {
        static VoicingMeter instance;
        return instance;
    }

    class ModelVoicing : public ::testing::TestWithParam<int> {};

    // The quietest and the loudest of a set of presets.
    struct LoudnessRange
    {
        float quietest = 0.0f, loudest = -200.0f;
        juce::String quietestName, loudestName;

        void add (float loudness, const juce::String& name)
        {
            if (loudness < quietest)
                std::tie (quietest, quietestName) = std::make_tuple (loudness, name);

            if (loudness > loudest)
                std::tie (loudest, loudestName) = std::make_tuple (loudness, name);
        }

        float spread() const { return loudest - quietest; }

        juce::String describe() const
        {
            return loudestName + " at " + juce::String (loudest) + " LUFS, " + quietestName + " at " + juce::String (quietest);
        }
    };
}

TEST_P (ModelVoicing, MeetsLevelDistortionToneAndTailTargets)
{
    const auto model = GetParam();
    ASSERT_LT (model, meter().getNumModels());

    VoicingMeter::Options options;
    options.presetDistortion = false;
    options.hotDis.clear();
    const auto result = meter().measureModel (model, options);
    SCOPED_TRACE (result.name.toStdString());
    ASSERT_FALSE (result.presets.empty());

    for (const auto& preset : result.presets)
    {
        SCOPED_TRACE (preset.name.toStdString());
        EXPECT_LE (preset.peakDecibels, -1.0f) << "clips";

        EXPECT_LE (preset.humbucker.peakDecibels, -1.0f) << "a hot humbucker DI drives the output to full scale";
        EXPECT_EQ (preset.humbucker.clippedSamples, 0);

        // The plucked strings peak at -12 dBFS only: clean presets keep headroom for a DI at -3 dBFS.
        EXPECT_GE (preset.rmsDecibels, -33.0f) << "too quiet";
        EXPECT_LT (preset.dcDecibels, -60.0f);
        EXPECT_LT (preset.residualDecibels, -90.0f) << "still sounding two seconds after the input stopped";
    }

    const auto& thd = result.defaultThdPercent;
    EXPECT_LT (thd[0], thd[1]);
    EXPECT_LT (thd[1], thd[2]);

    // Each knob: its own frequency at least 6 dB down at 0 and up at 1, the others within 3 dB.
    const auto knobs = VoicingMeter::toneKnobs();
    ASSERT_EQ (result.toneChange.size(), knobs.size());

    for (size_t knob = 0; knob < knobs.size(); ++knob)
        for (size_t f = 0; f < knobs.size(); ++f)
        {
            SCOPED_TRACE (std::string (knobs[knob].id) + " at " + std::to_string ((int) knobs[f].hz) + " Hz");
            const auto down = result.toneChange[knob][0][f], up = result.toneChange[knob][1][f];

            if (f == knob)
            {
                EXPECT_LE (down, -6.0f);
                EXPECT_GE (up, 6.0f);
            }
            else
            {
                EXPECT_LE (std::abs (down), 3.0f);
                EXPECT_LE (std::abs (up), 3.0f);
            }
        }

    EXPECT_LT (result.toneMiddleDeviation, 0.01f) << "tone knobs at 0.5 are not transparent";
}

INSTANTIATE_TEST_SUITE_P (EveryModel, ModelVoicing, ::testing::Range (0, 4));

// Switching factory presets, also across amp models, does not jump in level: a hot humbucker DI
// through every factory preset of the edition lies within 3 LU (integrated, ITU-R BS.1770).
TEST (Voicing, FactoryPresetsAreLevelMatched)
{
    VoicingMeter::Options options;
    options.residual = options.presetDistortion = options.defaultDistortion = options.tone = false;
    options.hotDis.clear();
    LoudnessRange range;

    for (int model = 0; model < meter().getNumModels(); ++model)
    {
        const auto result = meter().measureModel (model, options);

        for (const auto& preset : result.presets)
        {
            EXPECT_GT (preset.humbucker.loudness, -30.0f) << result.name << " " << preset.name << " is nearly silent";
            range.add (preset.humbucker.loudness, result.name + " " + preset.name);
        }
    }

    EXPECT_LE (range.spread(), 3.0f) << range.describe();
}

namespace
{
    class HotDiLevels : public ::testing::TestWithParam<size_t> {};

    // "open chords, -6 dBFS" becomes "OpenChordsMinus6DBFS".
    std::string testName (const ::testing::TestParamInfo<size_t>& info)
    {
        const auto text = VoicingMeter::hotDis()[info.param].describe().replace (", -", ", minus ");
        std::string name;
        bool wordStart = true;

        for (auto c : text)
        {
            if (juce::CharacterFunctions::isLetterOrDigit (c))
                name += (char) (wordStart ? juce::CharacterFunctions::toUpperCase (c) : c);

            wordStart = ! juce::CharacterFunctions::isLetterOrDigit (c);
        }

        return name;
    }
}

// Nor whatever the player plays: on each hot DI (strummed chords, palm-muted chugs, a single-note
// lead, each peaking at -6 and at -3 dBFS) the edition's factory presets lie within 3 LU of each
// other and peak at -1 dBFS or lower.
TEST_P (HotDiLevels, FactoryPresetsWithinThreeLuAndBelowMinusOneDbfs)
{
    const auto di = VoicingMeter::hotDis()[GetParam()];
    VoicingMeter::Options options;
    options.levels = options.residual = options.presetDistortion = options.defaultDistortion = options.tone = false;
    options.hotDis = { di };
    LoudnessRange range;

    for (int model = 0; model < meter().getNumModels(); ++model)
    {
        const auto result = meter().measureModel (model, options);

        for (const auto& preset : result.presets)
        {
            const auto name = result.name + " " + preset.name;
            ASSERT_EQ (preset.hotDis.size(), 1u);
            const auto& level = preset.hotDis.front();
            EXPECT_LE (level.peakDecibels, -1.0f) << name;
            EXPECT_EQ (level.clippedSamples, 0) << name;
            EXPECT_GT (level.loudness, -30.0f) << name << " is nearly silent";
            range.add (level.loudness, name);
        }
    }

    EXPECT_LE (range.spread(), 3.0f) << di.describe() << ": " << range.describe();
}

INSTANTIATE_TEST_SUITE_P (EveryPlayingAndPeak, HotDiLevels, ::testing::Range<size_t> (0, VoicingMeter::hotDis().size()), testName);

TEST (Voicing, LoudnessFollowsTheStandard)
{
    // BS.1770: a full-scale 1 kHz sine in one channel reads -3.01 LUFS; at -20 dBFS in both
    // channels it reads -20 LUFS.
    juce::AudioBuffer<float> sine (2, (int) (5 * VoicingMeter::sampleRate));

    for (int n = 0; n < sine.getNumSamples(); ++n)
        for (int c = 0; c < 2; ++c)
            sine.setSample (c, n, 0.1f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) n / (float) VoicingMeter::sampleRate));

    EXPECT_NEAR (VoicingMeter::integratedLoudness (sine), -20.0f, 0.2f);
    sine.clear();
    EXPECT_EQ (VoicingMeter::integratedLoudness (sine), -200.0f);
}

TEST (Voicing, DriveSpansCleanToSaturated)
{
    VoicingMeter::Options options;
    options.levels = options.residual = options.presetDistortion = options.tone = false;
    options.hotDis.clear();
    float cleanest = 1000.0f, mostDriven = 0.0f;

    for (int model = 0; model < meter().getNumModels(); ++model)
    {
        const auto thd = meter().measureModel (model, options).defaultThdPercent;
        cleanest = juce::jmin (cleanest, thd[0]);
        mostDriven = juce::jmax (mostDriven, thd[2]);
    }

    EXPECT_LT (cleanest, 3.0f);
    EXPECT_GT (mostDriven, 20.0f);
}

TEST (Voicing, CabinetsAreDistinctGuitarSpeakers)
{
    // The first edition's four factory cabinets, or the second edition's two that its models share.
    const auto cabinets = meter().measureCabinets();
    const auto& factory = getEditionSettings().factoryCabinets;
    ASSERT_EQ (cabinets.size(), factory.empty() ? 2u : factory.size());

    for (const auto& cabinet : cabinets)
    {
        SCOPED_TRACE (cabinet.name.toStdString());
        EXPECT_GE (cabinet.lowCornerHz, 60.0f);
        EXPECT_LE (cabinet.lowCornerHz, 150.0f);
        EXPECT_GE (cabinet.highCornerHz, 3500.0f);
        EXPECT_LE (cabinet.highCornerHz, 7000.0f);
        EXPECT_LE (cabinet.tenKilohertzDecibels, -20.0f);
    }

    for (size_t a = 0; a < cabinets.size(); ++a)
        for (size_t b = a + 1; b < cabinets.size(); ++b)
            EXPECT_GE (VoicingMeter::shapeDifference (cabinets[a], cabinets[b]), 2.0f)
                << cabinets[a].name << " and " << cabinets[b].name << " sound alike";
}
