#include "TubeStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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

// The lookup limits its integer index rather than the position; it must give, bit for bit, what
// clamping the position to -1 .. 2000 first gives (NaN to 2000), for every input, and with the
// cathode feedback on the curve's ends beyond its range.
TEST (TubeStage, LookupGivesWhatClampingThePositionFirstGivesBitForBit)
{
    const TubeTable& t = *tubeTables[0];
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    auto sample = [&t] (int k) { return (double) t.samples[std::clamp (k, 0, 2000)]; };

    // The probe stage's output: the curve at position 200 (x + 1e-23 + 5), clamped first.
    auto clampedFirst = [&] (double x)
    {
        double position = 200.0 * ((x + 1.0e-23) - -5.0);
        position = position < -1.0 ? -1.0 : position;
        position = position < 2000.0 ? position : 2000.0;
        const int i = (int) position;
        return sample (i) + (position - (double) i) * (sample (i + 1) - sample (i));
    };

    const double inputs[] = { nan, inf, -inf, 1.0e300, -1.0e300, 1.0e9, -1.0e9, 1.0e7, -1.0e7,
                              5.0, 5.0 - 1.0e-12, 4.9999, -5.0, -5.0025, -5.005, -5.0050001, -4.9999,
                              -6.0, 0.0, 0.0012345, -2.3456789, 3.3333333 };

    for (const double x : inputs)
    {
        TubeStage s = makeProbeStage (0);
        const double expected = clampedFirst (x);
        const double y = s.process (x);
        EXPECT_EQ (std::memcmp (&y, &expected, sizeof y), 0) << "input " << x << ": " << y << " instead of " << expected;
    }

    // With feedback the position moves with the previous output; beyond the curve it still
    // reads exactly the end samples.
    TubeStage feedback;
    feedback.rate = 176400;
    feedback.updateFilters();
    feedback.applySetup (TubeStage::makeSetup (0, 334.0, 2700.0, 2.2, 100000.0, 86.0, 176400));
    feedback.couplingOff = true;
    const double restOffset = feedback.vk0 * (feedback.rp / feedback.rk) - feedback.vPlus;

    for (const double x : { nan, inf, 1.0e300, 1.0e9, -inf, -1.0e300, -1.0e9 })
    {
        TubeStage s = feedback;
        s.inputLowPass.b0 = 1.0;
        s.inputLowPass.a1 = 0.0;
        s.lastOutput = x > 0.0 ? -300.0 : 300.0;
        EXPECT_EQ (s.process (x), restOffset + (x > 0.0 || std::isnan (x) ? sample (2000) : sample (0))) << "input " << x;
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
