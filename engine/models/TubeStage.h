#pragma once

#include "DoublePair.h"
#include "FirstOrderFilter.h"
#include "../TubeTables.h"

#include <juce_core/juce_core.h>

// One triode stage: input low-pass, cathode feedback, a lookup in its transfer curve, operating
// point removed, and an output coupling high-pass.
// Prepare: applySetup (a Setup made off the audio thread), or the values, rate and
// updateFilters. Process: process, or a PairRun over a block. Reset: settle, to rest on a constant input.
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

    // Two stages run side by side, one in each lane, with their values, filter states and the
    // divisions of their arithmetic held as plain values while a loop runs many samples, so that
    // they stay in registers; end() hands the states back. Each lane computes what the stage alone
    // computes, operation for operation. Without a second stage, lane 1 runs a copy of the first
    // whose states are dropped.
    struct PairRun
    {
        PairRun (const TubeStage& first, const TubeStage* second) noexcept;

        // Lanes of `active` that are off keep their states (masked runs only).
        template <bool Masked>
        forcedinline DoublePair process (DoublePair x, DoublePair active) noexcept
        {
            const auto tiny = DoublePair::both (1.0e-23);

            // Input low-pass and feedback low-pass (low-pass form: b1 = 0).
            const auto in = x + tiny;
            const auto a = inB0 * in + inA1 * inY;
            const auto feedbackIn = feedbackRatio * lastOutput + tiny;
            const auto f = fbB0 * feedbackIn + fbA1 * fbY;

            // The lookup position, pointsPerUnit (a + u - inputOffset) with u the feedback low-pass
            // output taken once (0 times without feedback, the filter still running),
            // multiplied out so that the previous output reaches it in one product and one sum.
            const auto held = pointsPerUnit * (a - inputOffset) + feedbackTaken * (fbTiny + fbA1 * fbY);

            // Clamped to -1 .. lastIndex on the padded curve: at -1 and at lastIndex the weight is
            // 0 and the sample the first or the last; between -1 and 0 the position truncates to 0
            // and extrapolates from the first two samples.
            const auto position = DoublePair::clamp (held + feedbackLoop * lastOutput, minusOne, lastIndex);

            int i0, i1;
            const auto whole = DoublePair::truncate (position, i0, i1);
            DoublePair below, above;
            DoublePair::loadFloatPairs (curve0 + i0, curve1 + i1, below, above);
            const auto v = below + (position - whole) * (above - below);

            const auto y = outputOffset + v;

            // Coupling high-pass (high-pass form: b1 = -b0), with the input difference taken first.
            const auto hpIn = y + tiny;
            const auto h = hpB0 * (hpIn - hpX) + hpA1 * hpY;

            if constexpr (Masked)
            {
                inY = DoublePair::select (active, a, inY);
                inX = DoublePair::select (active, in, inX);
                fbY = DoublePair::select (active, f, fbY);
                fbX = DoublePair::select (active, feedbackIn, fbX);
                lastOutput = DoublePair::select (active, y, lastOutput);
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

            const auto coupled = Masked ? DoublePair::select (active, couplingOn, DoublePair::mask (false, false)) : couplingOn;
            hpX = DoublePair::select (coupled, hpIn, hpX);
            hpY = DoublePair::select (coupled, h, hpY);
            return DoublePair::select (couplingOn, h, y);
        }

        // Hands the states back to the stages the run was made from.
        void end (TubeStage& first, TubeStage* second) const noexcept;

        DoublePair inB0, inA1, inX, inY;
        DoublePair feedbackRatio, fbB0, fbA1, fbX, fbY;
        // pointsPerUnit (0 without feedback), that times fbB0 x feedbackRatio, and fbB0 x 1e-23.
        DoublePair feedbackTaken, feedbackLoop, fbTiny;
        DoublePair pointsPerUnit, inputOffset, outputOffset, lastOutput, minusOne, lastIndex;
        DoublePair hpB0, hpA1, hpX, hpY, couplingOn;
        const float* curve0;
        const float* curve1;
        bool anyCouplingOff;
    };

    // One sample through this stage alone.
    double process (double x) noexcept
    {
        PairRun run (*this, nullptr);
        const double y = run.process<false> (DoublePair::both (x), DoublePair::mask (true, true)).lane0();
        run.end (*this, nullptr);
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
    const float* curve = tubeTables.paddedSamples (0);
};
