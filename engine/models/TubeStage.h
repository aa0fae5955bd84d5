#pragma once

#include "DoublePair.h"
#include "FirstOrderFilter.h"
#include "../TubeTables.h"

#include <juce_core/juce_core.h>

// One triode stage: input low-pass, cathode feedback, a lookup in its transfer curve, operating
// point removed, and an output coupling high-pass.
// Prepare: applySetup (a Setup made off the audio thread), or the values, rate and
// updateFilters. Process: process, or a LaneRun over a block. Reset: settle, to rest on a constant input.
class TubeStage
{
public:
    // The values a tube setting gives a stage, with the coefficients already computed, so that
    // they can be prepared off the audio thread and taken over without touching filter states.
    struct Setup
    {
        int tubeType = 0;
        double vPlus = 250.0, rk = 2700.0, vk0 = 2.5, rp = 100000.0;
        double inputLowPassHz = 1000.0;
        bool feedbackOff = false;
        FirstOrderFilter inputLowPass, feedbackLowPass;
    };

    // tubeType clamps to 0 .. 23; rk and rp of 0 or less become 1; lowPassFbk <= 0 turns the feedback off.
    static Setup makeSetup (int tubeType, double vPlus, double rk, double vk0, double rp, double lowPassFbk, int rate) noexcept;

    // Takes the values and coefficients of a setup; every filter state carries on.
    void applySetup (const Setup& setup) noexcept;

    // Input low-pass at inputLowPassHz and coupling high-pass at couplingHz for the current rate.
    void updateFilters() noexcept;

    // Feedback low-pass at frequency (on) or off.
    void setFeedback (bool on, double frequency) noexcept;

    // Stages run side by side, one in each lane of Lanes (DoublePair, or DoubleQuad where the
    // processor has AVX), with their values, filter states and the divisions of their arithmetic
    // held as plain values while a loop runs many samples, so that they stay in registers; end()
    // hands the states back. Each lane computes what the stage alone computes, operation for
    // operation. A lane without a stage (null) runs a copy of the first whose states are dropped.
    template <typename Lanes>
    struct LaneRun
    {
        static constexpr int width = Lanes::width;

        forcedinline explicit LaneRun (const TubeStage* const* stages) noexcept
        {
            const TubeStage* s[width];
            bool on[width];

            for (int k = 0; k < width; ++k)
                s[k] = stages[k] != nullptr ? stages[k] : stages[0];

            auto lanes = [&s] (auto value)
            {
                double v[width];

                for (int k = 0; k < width; ++k)
                    v[k] = (double) value (*s[k]);

                return Lanes::load (v);
            };

            inB0 = lanes ([] (const TubeStage& t) { return t.inputLowPass.b0; });
            inA1 = lanes ([] (const TubeStage& t) { return t.inputLowPass.a1; });
            inX = lanes ([] (const TubeStage& t) { return t.inputLowPass.x1; });
            inY = lanes ([] (const TubeStage& t) { return t.inputLowPass.y1; });
            feedbackRatio = lanes ([] (const TubeStage& t) { return t.rk / t.rp; });
            fbB0 = lanes ([] (const TubeStage& t) { return t.feedbackLowPass.b0; });
            fbA1 = lanes ([] (const TubeStage& t) { return t.feedbackLowPass.a1; });
            fbX = lanes ([] (const TubeStage& t) { return t.feedbackLowPass.x1; });
            fbY = lanes ([] (const TubeStage& t) { return t.feedbackLowPass.y1; });
            pointsPerUnit = lanes ([] (const TubeStage& t) { return (double) t.table->pointsPerUnit; });
            feedbackTaken = pointsPerUnit * lanes ([] (const TubeStage& t) { return t.feedbackOff ? 0.0 : 1.0; });
            feedbackLoop = feedbackTaken * fbB0 * feedbackRatio;
            fbTiny = fbB0 * Lanes::both (1.0e-23);
            inputOffset = lanes ([] (const TubeStage& t) { return t.vk0 + (double) t.table->minInput; });
            outputOffset = lanes ([] (const TubeStage& t) { return t.vk0 * (t.rp / t.rk) - t.vPlus; });
            lastOutput = lanes ([] (const TubeStage& t) { return t.lastOutput; });
            heldLow = Lanes::both (-heldLimit);
            heldHigh = Lanes::both (heldLimit);
            hpB0 = lanes ([] (const TubeStage& t) { return t.couplingHighPass.b0; });
            hpA1 = lanes ([] (const TubeStage& t) { return t.couplingHighPass.a1; });
            hpX = lanes ([] (const TubeStage& t) { return t.couplingHighPass.x1; });
            hpY = lanes ([] (const TubeStage& t) { return t.couplingHighPass.y1; });
            anyCouplingOff = false;
            int first[width], last[width];

            for (int k = 0; k < width; ++k)
            {
                on[k] = ! s[k]->couplingOff;
                anyCouplingOff = anyCouplingOff || s[k]->couplingOff;
                curves[k] = s[k]->curve;
                first[k] = -1;
                last[k] = s[k]->table->count - 1;
            }

            couplingOn = Lanes::mask (on);
            firstIndex = Lanes::indices (first);
            lastIndex = Lanes::indices (last);
        }

        // Lanes of `active` that are off keep their states (masked runs only).
        template <bool Masked>
        forcedinline Lanes process (Lanes x, Lanes active) noexcept
        {
            const auto tiny = Lanes::both (1.0e-23);

            // Input low-pass and feedback low-pass (low-pass form: b1 = 0).
            const auto in = x + tiny;
            const auto a = inB0 * in + inA1 * inY;
            const auto feedbackIn = feedbackRatio * lastOutput + tiny;
            const auto f = fbB0 * feedbackIn + fbA1 * fbY;

            // The lookup position, pointsPerUnit (a + u - inputOffset) with u the feedback low-pass
            // output taken once (0 times without feedback, the filter still running),
            // multiplied out so that the previous output reaches it in one product and one sum.
            const auto held = pointsPerUnit * (a - inputOffset) + feedbackTaken * (fbTiny + fbA1 * fbY);

            // The point is the truncated position limited to -1 .. lastIndex, where the step is 0
            // and the value the first or the last sample; between -1 and 0 the position truncates
            // to 0 and extrapolates from the first two samples. Limiting the integer rather than
            // the position keeps the clamp out of the recursion through lastOutput; held (which
            // does not depend on it) is limited so that the position stays in the int range, on
            // the same side of the curve, and NaN gives the last sample.
            const auto position = Lanes::clamp (held, heldLow, heldHigh) + feedbackLoop * lastOutput;

            Lanes value, slope;
            const auto whole = Lanes::lookUp (position, firstIndex, lastIndex, curves, value, slope);
            const auto v = value + (position - whole) * slope;

            const auto y = outputOffset + v;

            // Coupling high-pass (high-pass form: b1 = -b0), with the input difference taken first.
            const auto hpIn = y + tiny;
            const auto h = hpB0 * (hpIn - hpX) + hpA1 * hpY;

            if constexpr (Masked)
            {
                inY = Lanes::select (active, a, inY);
                inX = Lanes::select (active, in, inX);
                fbY = Lanes::select (active, f, fbY);
                fbX = Lanes::select (active, feedbackIn, fbX);
                lastOutput = Lanes::select (active, y, lastOutput);
            }
            else
            {
                inY = a;
                inX = in;
                fbY = f;
                fbX = feedbackIn;
                lastOutput = y;
            }

            if (! anyCouplingOff && ! Masked)
            {
                hpX = hpIn;
                hpY = h;
                return h;
            }

            const auto coupled = Masked ? Lanes::select (active, couplingOn, Lanes::both (0.0)) : couplingOn;
            hpX = Lanes::select (coupled, hpIn, hpX);
            hpY = Lanes::select (coupled, h, hpY);
            return Lanes::select (couplingOn, h, y);
        }

        // Hands the states back to the stages the run was made from (null lanes are dropped).
        forcedinline void end (TubeStage* const* stages) const noexcept
        {
            double ix[width], iy[width], fx[width], fy[width], last[width], hx[width], hy[width];
            inX.store (ix);
            inY.store (iy);
            fbX.store (fx);
            fbY.store (fy);
            lastOutput.store (last);
            hpX.store (hx);
            hpY.store (hy);

            for (int k = 0; k < width; ++k)
            {
                if (auto* s = stages[k])
                {
                    s->inputLowPass.x1 = ix[k];
                    s->inputLowPass.y1 = iy[k];
                    s->feedbackLowPass.x1 = fx[k];
                    s->feedbackLowPass.y1 = fy[k];
                    s->lastOutput = last[k];
                    s->couplingHighPass.x1 = hx[k];
                    s->couplingHighPass.y1 = hy[k];
                }
            }
        }

        Lanes inB0, inA1, inX, inY;
        Lanes feedbackRatio, fbB0, fbA1, fbX, fbY;
        // pointsPerUnit (0 without feedback), that times fbB0 x feedbackRatio, and fbB0 x 1e-23.
        Lanes feedbackTaken, feedbackLoop, fbTiny;
        Lanes pointsPerUnit, inputOffset, outputOffset, lastOutput, heldLow, heldHigh;
        Lanes hpB0, hpA1, hpX, hpY, couplingOn;
        typename Lanes::Indices firstIndex, lastIndex;
        const TubeCurvePoint* curves[width];
        bool anyCouplingOff;
    };

    // The bound of the lookup position's part without the feedback (2^30 points): the position
    // fits an int and is limited as the clamped position would be while the feedback term
    // (feedbackLoop x lastOutput) stays within 2^30 - count points, far beyond any stage's.
    static constexpr double heldLimit = 1073741824.0;

    using PairRun = LaneRun<DoublePair>;

    // One sample through this stage alone.
    double process (double x) noexcept
    {
        TubeStage* lanes[] { this, nullptr };
        PairRun run (lanes);
        const double y = run.process<false> (DoublePair::both (x), DoublePair::mask (true, true)).lane0();
        run.end (lanes);
        return y;
    }

    // Runs the stage on a constant input until its output holds still, then sets the coupling
    // high-pass to its steady state (no output).
    void settle (double input) noexcept;

    void setTubeType (int type) noexcept;

    int tubeType = 0;
    int rate = 44100;
    int couplingHz = 5;
    bool feedbackOff = false;
    bool couplingOff = false;
    double vPlus = 250.0;
    double rk = 2700.0;
    double vk0 = 2.5;
    double rp = 100000.0;
    double lastOutput = 0.0;
    double inputLowPassHz = 1000.0;
    FirstOrderFilter feedbackLowPass;
    FirstOrderFilter couplingHighPass;
    FirstOrderFilter inputLowPass;

private:
    const TubeTable* table = tubeTables[0];
    const TubeCurvePoint* curve = tubeTables.curvePoints (0);
};
