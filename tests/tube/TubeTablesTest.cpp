/*
 * Checks the generated tube tables against reference values per tube pair and against the shape
 * every curve must have. Tables come in pairs, an even and an odd variant, at index pair × 2 +
 * variant; tables from index 12 on use the wider input range, and the rest use ±5. Each check
 * reads the curve samples and the stage frequency each table holds.
 */
#include "TubeTables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Reference values of the curve rule, one row per tube pair.
    struct PairCheck
    {
        double stageHzEven, stageHzOdd, first, zeroEven, zeroOdd, lastEven, lastOdd;
    };

    const PairCheck pairChecks[12] = {
        { 16264.86, 4424.04, 338.50, 133.60, 142.28, 106.65, 118.53 },
        { 31628.57, 8602.97, 238.04, 77.84, 82.11, 64.79, 70.50 },
        { 16367.23, 4451.89, 255.08, 58.90, 65.11, 40.12, 48.25 },
        { 23405.14, 6366.20, 339.76, 159.91, 167.73, 135.59, 146.33 },
        { 19343.09, 5261.32, 244.11, 54.63, 61.63, 32.72, 42.28 },
        { 20352.29, 5535.82, 339.88, 160.46, 168.55, 135.28, 146.40 },
        { 19834.86, 5395.08, 380.28, 150.06, 150.82, 146.01, 147.05 },
        { 13223.24, 3596.72, 413.55, 118.63, 119.66, 113.14, 114.55 },
        { 27535.46, 7489.64, 467.58, 165.77, 167.50, 156.55, 158.93 },
        { 20897.45, 5684.10, 352.51, 110.83, 111.55, 107.02, 108.00 },
        { 15297.48, 4160.91, 332.65, 104.18, 104.98, 99.90, 101.00 },
        { 13528.98, 3679.88, 345.99, 61.46, 62.55, 55.60, 57.11 },
    };

    // Equal to the two decimals shown.
    void expectTwoDecimals (double actual, double expected, const char* what, int table)
    {
        // Half of the last shown decimal, plus a tiny slack so a value rounding exactly at .005
        // still passes.
        EXPECT_NEAR (actual, expected, 0.005 + 1.0e-9) << what << " of table " << table;
    }
}

TEST (TubeTables, GeneratorReproducesTheReferenceValuesOfEveryPair)
{
    for (int pair = 0; pair < 12; ++pair)
    {
        const auto& check = pairChecks[pair];

        for (int variant = 0; variant < 2; ++variant)
        {
            const int index = pair * 2 + variant;
            const TubeTable& t = *tubeTables[index];

            expectTwoDecimals (t.stageHz, variant == 0 ? check.stageHzEven : check.stageHzOdd, "stageHz", index);
            expectTwoDecimals (t.samples[0], check.first, "first sample", index);
            // Sample 1000 lies at 0 V in both ranges.
            expectTwoDecimals (t.samples[1000], variant == 0 ? check.zeroEven : check.zeroOdd, "sample at 0 V", index);
            expectTwoDecimals (t.samples[TubeTable::numSamples - 1], variant == 0 ? check.lastEven : check.lastOdd, "last sample", index);
        }
    }
}

TEST (TubeTables, EveryCurveFallsStrictlyAndHasItsRange)
{
    for (int index = 0; index < TubeTableList::size; ++index)
    {
        const TubeTable& t = *tubeTables[index];
        const bool power = index >= 12;

        // 2001 samples give 2000 steps; at 200 per unit across ±5 V that is 10 × 200 + 1.
        EXPECT_EQ (t.count, 2001);
        EXPECT_EQ (t.minInput, power ? -42.0f : -5.0f);
        EXPECT_EQ (t.maxInput, power ? 42.0f : 5.0f);
        // 23.8095 points per unit over 84 V gives 1999.998, so the wide tables also have 2000
        // steps ending near +42 V.
        EXPECT_EQ (t.pointsPerUnit, power ? 23.8095f : 200.0f);

        // Each sample must be strictly below the one before it, so no step is flat or rising.
        for (int k = 1; k < t.count; ++k)
            ASSERT_LT (t.samples[k], t.samples[k - 1]) << "table " << index << " at sample " << k;
    }
}

TEST (TubeTables, PairVariantsAgreeBelowTheGridCurrentRegionAndOddLiesHigherAbove)
{
    for (int pair = 0; pair < 12; ++pair)
    {
        const TubeTable& even = *tubeTables[pair * 2];
        const TubeTable& odd = *tubeTables[pair * 2 + 1];

        // Sample 0 is the most negative input, far from grid current.
        EXPECT_FLOAT_EQ (even.samples[0], odd.samples[0]) << "pair " << pair;
        // At the most positive input the odd variant's curve must end higher than the even one's.
        EXPECT_GT (odd.samples[2000], even.samples[2000]) << "pair " << pair;
    }
}
