/*
 * Checks that EQWithIR for band 1 answers an impulse with a knob-controlled blend of the dry
 * impulse and the band's low or high response. It also checks that a new definition replaces only
 * the response files it names. The fixture writes two WAV responses into band 1 of a shared
 * definition and drives the stage's parameter from an atomic knob. outputIs sets that knob and
 * waits for the stage's impulse output to equal bandOutput's prediction.
 */
#include "stages/EQWithIR.h"

#include "GraphTestSupport.h"
#include "TestParameters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 32;

    const std::vector<float> lowResponse { 0.5f, 0.25f, 0.0f, -0.125f, 0.0f, 0.0f };
    const std::vector<float> highResponse { 1.0f, -0.5f, 0.0f, 0.0f, 0.25f, 0.0f };
    const std::vector<float> otherResponse { 0.0f, 0.7f, 0.0f, 0.0f, 0.0f, -0.7f };

    // |2k - 1| x g x conv(impulse) + (1 - |2k - 1|) x impulse.
    std::vector<float> bandOutput (float k, float g, const std::vector<float>& response)
    {
        // mix is 1 at both ends of the knob and 0 in the middle. For example, k = 0.25 gives a mix
        // of 0.5, so the output is 0.5 * g * response plus 0.5 at sample 0.
        const auto mix = std::abs (2.0f * k - 1.0f);
        auto result = graphtest::normalised (response);

        for (auto& sample : result)
            sample *= mix * g;

        result[0] += 1.0f - mix;
        return result;
    }

    struct ToneBandFixture : ::testing::Test
    {
        ToneBandFixture()
        {
            settings->eqBands[1] = { temp.writeWav ("low.wav", lowResponse, rate).getFullPathName(),
                                     temp.writeWav ("high.wav", highResponse, rate).getFullPathName(), 2.0f, 1.0f };
            band.parameterValue = TestParameters::knob (knob);
        }

        bool outputIs (float k, const std::vector<float>& expected)
        {
            knob = k;
            return graphtest::waitForImpulseOutput (band, blockSize, expected);
        }

        graphtest::TempFolder temp;
        std::shared_ptr<SoundSettings> settings = std::make_shared<SoundSettings>();
        std::atomic<float> knob { 0.5f };
        // Declared last so that settings and knob exist when it is built. It still captures
        // settings before the constructor body writes eqBands[1].
        EQWithIR band { settings, 1 };
    };
}

TEST_F (ToneBandFixture, BlendsTheDrySignalWithTheLowOrHighResponse)
{
    // These are not the 2 and 1 written in the fixture, because the band was built before the
    // fixture body changed eqBands[1].
    EXPECT_EQ (band.getGains().gain, 6.5f);
    EXPECT_EQ (band.getGains().realisticGain, 0.0f);

    // Preparation loads both responses of the band setting.
    graphtest::prepareStage (band, rate, blockSize);
    band.setSoundSettings (settings);

    struct Case
    {
        float k, g;
        const std::vector<float>& response;
    };

    // Below 0.5 the low response plays, and from 0.5 up the high one. g rises linearly from 2 to 3
    // with k. At k = 0.5 the mix is 0, so the output is the bare impulse.
    const Case cases[] {
        { 0.0f, 2.0f, lowResponse },
        { 0.25f, 2.25f, lowResponse },
        { 0.5f, 2.5f, highResponse },
        { 0.75f, 2.75f, highResponse },
        { 1.0f, 3.0f, highResponse },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.k);
        EXPECT_TRUE (outputIs (c.k, bandOutput (c.k, c.g, c.response)));
    }

    // With both wet gains 0 the band only attenuates.
    auto silentWet = std::make_shared<SoundSettings> (*settings);
    silentWet->eqBands[1].gain = 0.0f;
    silentWet->eqBands[1].realisticGain = 0.0f;
    band.setSoundSettings (silentWet);

    std::vector<float> halfDry (6, 0.0f);
    halfDry[0] = 0.5f;
    // k = 0.25 gives a mix of 0.5 and a wet gain of 0, leaving only 0.5 of the dry impulse. At k =
    // 1 the mix is 1, so nothing remains.
    EXPECT_TRUE (outputIs (0.25f, halfDry));
    EXPECT_TRUE (outputIs (1.0f, std::vector<float> (6, 0.0f)));
}

TEST_F (ToneBandFixture, ANewDefinitionReplacesOnlyTheResponsesItNames)
{
    graphtest::prepareStage (band, rate, blockSize);
    band.setSoundSettings (settings);
    ASSERT_TRUE (outputIs (0.0f, bandOutput (0.0f, 2.0f, lowResponse)));

    auto next = std::make_shared<SoundSettings>();
    // Only the high response is named, with gain 1 and realisticGain 0. The empty low path leaves
    // the old low response in place.
    next->eqBands[1] = { {}, temp.writeWav ("other.wav", otherResponse, rate).getFullPathName(), 1.0f, 0.0f };
    band.setSoundSettings (next);

    EXPECT_TRUE (outputIs (1.0f, bandOutput (1.0f, 1.0f, otherResponse)));

    for (int i = 0; i < 10; ++i)
    {
        // Silent blocks and pauses give the stage time to finish any pending load before the low
        // side is checked.
        graphtest::runSilence (band, blockSize, 4);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    // The low response is still lowResponse, now scaled by the new gain of 1.
    EXPECT_TRUE (outputIs (0.0f, bandOutput (0.0f, 1.0f, lowResponse)));

    // Without a definition the band keeps responses and gains.
    band.setSoundSettings (nullptr);
    // A null definition keeps the last gains and responses. Nothing is reset to defaults.
    EXPECT_EQ (band.getGains().gain, 1.0f);
    EXPECT_TRUE (outputIs (1.0f, bandOutput (1.0f, 1.0f, otherResponse)));
}
