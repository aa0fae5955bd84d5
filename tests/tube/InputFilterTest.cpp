/*
 * Checks the four input filters that the amp model runs between its first and later preamp stages.
 * It covers how each filter maps a drive value x from 0 to 1 onto a corner frequency and a level,
 * and what each then does to samples. makeFilter sets the rate before setValue. Each filter
 * processes one double in place.
 */
#include "InputFilterClean.h"
#include "InputFilterCrunch.h"
#include "InputFilterHighGain.h"
#include "InputFilterRudovoDiz.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    template <typename Filter>
    Filter makeFilter (double x, int rate = 176400)
    {
        Filter f;
        // The rate must be set before setValue, which derives coefficients from it, such as the
        // high pass's a1 checked below at 176400 Hz.
        f.rate = rate;
        f.setValue (x);
        return f;
    }

    // Output for a long constant input (the DC gain as the filter runs it).
    double settledDcGain (InputFilter& f)
    {
        double y = 0.0;

        // Each pass resets y to 1 and filters it, so after 400000 samples y holds the settled
        // response to a constant input.
        for (int i = 0; i < 400000; ++i)
        {
            y = 1.0;
            f.process (y);
        }

        return y;
    }
}

TEST (InputFilters, TellingValuesOfTheDriveCurves)
{
    struct Row
    {
        double x, rudovoDizHz, cleanGain, highGainHz, highGainDb, crunchHz, crunchDb;
    };

    // Equal to the decimals shown.
    const Row rows[] = {
        { 0.0, 4000.0, 0.0, 5000.0, -60.0, 15000.0, -63.0 },
        { 0.25, 2512.5, 0.0625, 640.0, -24.2, 2452.1, -27.4 },
        { 0.5, 1450.0, 0.25, 436.6, -11.9, 1069.6, -14.6 },
        { 0.75, 812.5, 0.5625, 439.0, -5.0, 902.4, -7.8 },
        { 1.0, 600.0, 1.0, 20000.0, 0.0, 900.0, -3.25 },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.x);
        const auto rudovoDiz = makeFilter<InputFilterRudovoDiz> (r.x);
        const auto clean = makeFilter<InputFilterClean> (r.x);
        const auto highGain = makeFilter<InputFilterHighGain> (r.x);
        const auto crunch = makeFilter<InputFilterCrunch> (r.x);

        // For RudovoDiz the corner falls from 4000 Hz at x = 0 to 600 Hz at x = 1, and its level
        // equals x.
        EXPECT_DOUBLE_EQ (rudovoDiz.cornerHz, r.rudovoDizHz);
        EXPECT_DOUBLE_EQ (rudovoDiz.level, r.x);
        // Clean's level is x squared, for example 0.5 gives 0.25.
        EXPECT_DOUBLE_EQ (clean.level, r.cleanGain);
        // The high-gain and crunch corners and levels are compared to within 0.05.
        EXPECT_NEAR (highGain.cornerHz, r.highGainHz, 0.05);
        EXPECT_NEAR (highGain.level, r.highGainDb, 0.05);
        EXPECT_NEAR (crunch.cornerHz, r.crunchHz, 0.05);
        EXPECT_NEAR (crunch.level, r.crunchDb, 0.05);
    }
}

TEST (InputFilters, WhatTheyDoToTheSignal)
{
    // Clean at 0 passes nothing; at 1 everything.
    auto cleanOff = makeFilter<InputFilterClean> (0.0);
    auto cleanFull = makeFilter<InputFilterClean> (1.0);
    double s = 0.8;
    cleanOff.process (s);
    // A level of 0 multiplies the sample to exactly 0, and a level of 1 leaves it exactly
    // unchanged.
    EXPECT_EQ (s, 0.0);
    s = 0.8;
    cleanFull.process (s);
    EXPECT_EQ (s, 0.8);

    // The high-pass blocks DC; its coefficients follow the single-precision pole rule.
    auto rudovoDiz = makeFilter<InputFilterRudovoDiz> (1.0);
    // The pole uses 600/176400 rounded in single precision and then widened; EXPECT_DOUBLE_EQ
    // makes that rounding matter.
    EXPECT_DOUBLE_EQ (rudovoDiz.highPass.a1, std::exp (-2.0 * 3.141592653589793238 * (double) (600.0f / 176400.0f)));
    EXPECT_NEAR (settledDcGain (rudovoDiz), 0.0, 1.0e-9);

    // Full drive: the high-gain kind is flat, the crunch kind still cuts 3.25 dB in the bass.
    auto highGain = makeFilter<InputFilterHighGain> (1.0);
    EXPECT_NEAR (20.0 * std::log10 (settledDcGain (highGain)), 0.0, 0.01);
    // At 0.1 cycles per sample the high-gain shelf's magnitude is 1 within 1e-3.
    EXPECT_NEAR (std::abs (highGain.shelf.response (0.1)), 1.0, 1.0e-3);

    auto crunch = makeFilter<InputFilterCrunch> (1.0);
    EXPECT_NEAR (20.0 * std::log10 (settledDcGain (crunch)), -3.25, 0.01);
    // At 10 kHz the crunch shelf is at 0 dB, so its cut applies only to the bass.
    EXPECT_NEAR (20.0 * std::log10 (std::abs (crunch.shelf.response (10000.0 / 176400.0))), 0.0, 0.05);
}
