/*
 * Builds 24 tube transfer curves once, by solving a grid-current stage and then a plate-load stage
 * at each input voltage. computeTubeTable picks a model and grid resistance from the table index
 * and converts each input to a grid voltage with gridVoltage. It then finds the plate voltage with
 * plateVoltage, which calls plateCurrent. TableSet keeps the tables, pointers to them and a padded
 * value-and-step copy of each curve in one function-local static that every caller reads.
 */
#include "TubeTables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;

    struct TubeModel
    {
        double capacitancePf, mu, ex, kg1, kp, kvb;
    };

    // Twelve models: computeTubeTable uses entries 0..5 for the preamp tables 0..11 and entries
    // 6..11 for the power tables 12..23, two tables per model.
    constexpr std::array<TubeModel, 12> tubeModels { {
        { 143.9, 100.0, 1.4, 1060.0, 600.0, 300.0 },
        { 74.0, 44.16, 1.11, 1192.4, 409.96, 300.0 },
        { 143.0, 60.0, 1.35, 460.0, 300.0, 300.0 },
        { 100.0, 98.1, 1.46, 1734.7, 754.4, 119.9 },
        { 121.0, 77.1, 1.07, 320.1, 231.0, 300.0 },
        { 115.0, 102.5, 1.41, 1598.8, 813.8, 44.9 },
        { 118.0, 8.7, 1.35, 1460.0, 48.0, 12.0 },
        { 177.0, 12.3, 1.17, 353.9, 61.1, 29.9 },
        { 85.0, 21.3, 1.24, 401.7, 111.1, 17.9 },
        { 112.0, 7.9, 1.35, 890.0, 60.0, 24.0 },
        { 153.0, 8.8, 1.35, 730.0, 32.0, 16.0 },
        { 173.0, 11.7, 1.98, 510.9, 34.9, 22.3 },
    } };

    // Indexed by the table index's lowest bit: even tables sit behind 68 kOhm, odd ones behind 250
    // kOhm.
    constexpr double gridResistance[2] = { 68000.0, 250000.0 };

    // ln (1 + e^x) without overflow.
    double softPlus (double x) noexcept
    {
        // For large x the rewritten form keeps std::exp from overflowing to infinity while giving
        // the same value.
        return x > 30.0 ? x + std::log1p (std::exp (-x)) : std::log1p (std::exp (x));
    }

    double plateCurrent (const TubeModel& t, bool power, double vg, double vp) noexcept
    {
        // No current at or below zero plate volts; this also keeps vg / vp from dividing by zero.
        if (vp <= 0.0)
            return 0.0;

        // The power form divides the grid voltage by vp and is later scaled by atan (vp / kvb);
        // the preamp form divides by sqrt (kvb + vp squared) and has no atan factor.
        const double e1 = power ? (vp / t.kp) * softPlus (t.kp * (1.0 / t.mu + vg / vp))
                                : (vp / t.kp) * softPlus (t.kp * (1.0 / t.mu + vg / std::sqrt (t.kvb + vp * vp)));

        if (e1 <= 0.0)
            return 0.0;

        const double ip = 2.0 * std::pow (e1, t.ex) / t.kg1;
        return power ? ip * std::atan (vp / t.kvb) : ip;
    }

    // Root of v = vg + R e^(7.75 vg - 10.3): Newton from above on an increasing convex function,
    // starting no higher than where the grid current alone exceeds |v| + 1.
    double gridVoltage (double v, double r) noexcept
    {
        // For negative v the grid current is negligible and v is the lower of the two: with v = -5
        // and r = 68000 the second term is about 0.12, so Newton starts at -5.
        double vg = std::min (v, (std::log ((std::abs (v) + 1.0) / r) + 10.3) / 7.75);

        for (int i = 0; i < 500; ++i)
        {
            const double g = r * std::exp (7.75 * vg - 10.3);
            const double f = vg + g - v;
            // Newton step f / f', where 1 + 7.75 g is the derivative of vg + r e^(7.75 vg - 10.3).
            const double step = f / (1.0 + 7.75 * g);
            vg -= step;

            if (std::abs (step) <= 1.0e-15 * (1.0 + std::abs (vg)))
                break;
        }

        return vg;
    }

    // Root of vp = supply - load Ip(vg, vp); the left side minus the right rises with vp, so the
    // root is bracketed by 0 and the supply. Illinois false position, bisecting when it stalls.
    double plateVoltage (const TubeModel& t, bool power, double vg, double supply, double load) noexcept
    {
        // f (0) is -supply because plateCurrent gives 0 at vp = 0, so lo starts below the root.
        const auto f = [&] (double vp) { return vp - supply + load * plateCurrent (t, power, vg, vp); };

        double lo = 0.0, hi = supply;
        double flo = f (lo), fhi = f (hi);

        // f (supply) is load times the current at full supply, so it is not positive only when the
        // tube draws no current; the plate then sits at the supply.
        if (fhi <= 0.0)
            return hi;

        int side = 0;

        for (int i = 0; i < 200 && hi - lo > 1.0e-12 * supply; ++i)
        {
            double mid = (lo * fhi - hi * flo) / (fhi - flo);

            // Also catches NaN and a point landing on an end, falling back to bisection.
            if (! (mid > lo && mid < hi))
                mid = 0.5 * (lo + hi);

            const double fmid = f (mid);

            if (fmid == 0.0)
                return mid;

            if (fmid < 0.0)
            {
                lo = mid;
                flo = fmid;

                // The same side twice in a row halves the kept end's value, which moves the next
                // false-position point away from the end that is not moving.
                if (side == -1)
                    fhi *= 0.5;

                side = -1;
            }
            else
            {
                hi = mid;
                fhi = fmid;

                if (side == 1)
                    flo *= 0.5;

                side = 1;
            }
        }

        return 0.5 * (lo + hi);
    }

    struct TableSet
    {
        TableSet() noexcept
        {
            for (int i = 0; i < TubeTableList::size; ++i)
            {
                const auto& table = tables[(size_t) i];
                computeTubeTable (i, tables[(size_t) i]);
                pointers[(size_t) i] = &table;

                // The samples with the first repeated before them and the last after them.
                std::array<double, TubeTable::numSamples + 2> padded;
                // Samples s0..s2000 become s0, s0, ..., s2000, s2000, so stored point 0 is {s0,
                // 0}, stored point k is {s(k-1), s(k) - s(k-1)}, and stored point 2001 is {s2000,
                // 0}.
                padded.front() = (double) table.samples[0];
                std::copy (std::begin (table.samples), std::end (table.samples), padded.begin() + 1);
                padded.back() = (double) table.samples[TubeTable::numSamples - 1];

                auto& points = curvePoints[(size_t) i];

                for (size_t k = 0; k < points.size(); ++k)
                    points[k] = { padded[k], padded[k + 1] - padded[k] };
            }
        }

        std::array<TubeTable, TubeTableList::size> tables;
        std::array<const TubeTable*, TubeTableList::size> pointers;
        // Points -1 .. count - 1 of each curve.
        std::array<std::array<TubeCurvePoint, TubeTable::numSamples + 1>, TubeTableList::size> curvePoints;
    };

    const TableSet& getTableSet() noexcept
    {
        // A function-local static is built exactly once, even with concurrent first callers.
        static const TableSet set;
        return set;
    }

    // Builds the curves while the program starts rather than on first use from the audio thread.
    [[maybe_unused]] const bool curvesBuiltAtStartUp = (getTableSet(), true);
}

void computeTubeTable (int index, TubeTable& table) noexcept
{
    // Example: index 13 is a power table (13 >= 12) using model 13 / 2 = 6 behind
    // gridResistance[1], 250 kOhm.
    const bool power = index >= 12;
    const TubeModel& model = tubeModels[(size_t) (index / 2)];
    const double r = gridResistance[index & 1];

    table.minInput = power ? -42.0f : -5.0f;
    table.maxInput = power ? 42.0f : 5.0f;
    // Preamp tables step 1/200 V over -5..5 V; power tables step 0.042 V over -42..42 V, about
    // 23.8095 points per volt.
    table.pointsPerUnit = power ? 23.8095f : 200.0f;
    table.count = TubeTable::numSamples;
    // For index 0, 1 / (2 pi x 68000 x 143.9 pF) is about 16.3 kHz.
    table.stageHz = (float) (1.0 / (2.0 * pi * r * model.capacitancePf * 1.0e-12));

    const double supply = power ? 468.0 : 340.0;
    const double load = power ? 3400.0 : 100000.0;

    for (int k = 0; k < TubeTable::numSamples; ++k)
    {
        // Sample 0 is the minimum input and sample 2000 the maximum: -5 + 2000 / 200 = 5 and -42 +
        // 0.042 x 2000 = 42.
        const double v = power ? -42.0 + 0.042 * k : -5.0 + k / 200.0;
        const double vg = gridVoltage (v, r);
        table.samples[k] = (float) plateVoltage (model, power, vg, supply, load);
    }
}

const TubeTable* TubeTableList::operator[] (int index) const noexcept
{
    // No range check: index goes straight into the array.
    return getTableSet().pointers[(size_t) index];
}

const TubeCurvePoint* TubeTableList::curvePoints (int index) const noexcept
{
    // One past the start, so the caller's index -1 reads the stored leading pad point.
    return getTableSet().curvePoints[(size_t) index].data() + 1;
}
