#include "TubeStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    // A stage whose lookup sees the input directly: transparent input low-pass, no feedback,
    // no operating-point offset and no coupling filter, so the output is the curve value.
    TubeStage makeProbeStage (int tubeType)
    {
        TubeStage s;
        s.setTubeType (tubeType);
        s.inputLowPass.b0 = 1.0;
        s.inputLowPass.b1 = 0.0;
        s.inputLowPass.a1 = 0.0;
        s.feedbackOff = true;
        s.vk0 = 0.0;
        s.vPlus = 0.0;
        s.couplingOff = true;
        return s;
    }
}

TEST (TubeStage, LookupClampsInterpolatesAndExtrapolatesBelowTheFirstSample)
{
    const TubeTable& t = *tubeTables[0];
    const double s0 = t.samples[0], s1 = t.samples[1], last = t.samples[2000];

    struct Case
    {
        double input;   // volts; position = 200 (input + 5)
        double expected;
    };

    const Case cases[] = {
        { 5.0, last },                                   // position exactly 2000
        { 5.5, last },                                   // beyond the curve
        { 1.0e9, last },
        { -5.0025, s0 - 0.5 * (s1 - s0) },               // position -0.5
        { -5.0, s0 },
        { -5.006, s0 },                                  // position -1.2
        { -7.0, s0 },
        { -1.0e9, s0 },
        { -4.9975, 0.5 * (s0 + s1) },                    // halfway between the first two
        { 0.0, t.samples[1000] },
    };

    for (const auto& c : cases)
    {
        TubeStage s = makeProbeStage (0);
        EXPECT_NEAR (s.process (c.input), c.expected, 1.0e-6) << "input " << c.input;
    }
}

TEST (TubeStage, SetupClampsTubeTypeAndGuardsResistances)
{
    const auto high = TubeStage::makeSetup (40, 300.0, 0.0, 1.0, -5.0, 0.0, 176400);
    EXPECT_EQ (high.tubeType, 23);
    EXPECT_EQ (high.rk, 1.0);
    EXPECT_EQ (high.rp, 1.0);
    EXPECT_TRUE (high.feedbackOff);
    EXPECT_EQ (high.inputLowPassHz, (double) tubeTables[23]->stageHz);

    const auto low = TubeStage::makeSetup (-2, 300.0, 1500.0, 1.0, 100000.0, 120.0, 176400);
    EXPECT_EQ (low.tubeType, 0);
    EXPECT_FALSE (low.feedbackOff);
    EXPECT_DOUBLE_EQ (low.feedbackLowPass.a1, FirstOrderFilter::pole (120.0, 176400.0));
    EXPECT_DOUBLE_EQ (low.inputLowPass.a1, FirstOrderFilter::pole (tubeTables[0]->stageHz, 176400.0));
}

TEST (TubeStage, FeedbackOffIgnoresTheFeedbackPathButItsFilterKeepsRunning)
{
    TubeStage off;
    off.rate = 176400;
    off.updateFilters();
    off.applySetup (TubeStage::makeSetup (0, 334.0, 2700.0, 2.2, 100000.0, 0.0, 176400));
    off.feedbackLowPass.setLowPass (86.0, 176400.0);

    // Feedback "on" through a filter that always yields 0: what no feedback must sound like.
    TubeStage silentFeedback = off;
    silentFeedback.feedbackOff = false;
    silentFeedback.feedbackLowPass.b0 = silentFeedback.feedbackLowPass.a1 = 0.0;

    TubeStage on = off;
    on.feedbackOff = false;

    double differenceToFeedback = 0.0;

    for (int i = 0; i < 2000; ++i)
    {
        const double x = 2.0 * std::sin (i * 0.01);
        const double y = off.process (x);
        ASSERT_DOUBLE_EQ (y, silentFeedback.process (x));
        differenceToFeedback = std::max (differenceToFeedback, std::abs (y - on.process (x)));
    }

    EXPECT_NE (off.feedbackLowPass.y1, 0.0);
    EXPECT_GT (differenceToFeedback, 0.1);
}
