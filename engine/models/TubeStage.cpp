/*
 * Builds a triode stage's settings and coefficients and brings the stage to rest. makeSetup
 * computes a Setup for a given rate that applySetup copies in while every filter state carries on.
 * updateFilters and setFeedback recompute coefficients at the stage's own rate instead. settle
 * runs the single-sample process until the output holds still.
 */
#include "TubeStage.h"

#include <algorithm>
#include <cmath>

TubeStage::Setup TubeStage::makeSetup (int type, double vp, double cathode, double restVoltage, double plate,
                                       double lowPassFbk, int stageRate) noexcept
{
    Setup s;
    s.tubeType = std::clamp (type, 0, TubeTableList::size - 1);
    s.vPlus = vp;
    s.rk = cathode > 0.0 ? cathode : 1.0;
    s.vk0 = restVoltage;
    s.rp = plate > 0.0 ? plate : 1.0;
    // The input low-pass frequency comes from the tube's table, not from a caller's value.
    s.inputLowPassHz = (double) tubeTables[s.tubeType]->stageHz;
    s.inputLowPass.setLowPass (s.inputLowPassHz, stageRate);
    // Written as a negated "greater than" so that a NaN frequency also turns the feedback off.
    s.feedbackOff = ! (lowPassFbk > 0.0);

    if (! s.feedbackOff)
        s.feedbackLowPass.setLowPass (lowPassFbk, stageRate);

    return s;
}

void TubeStage::applySetup (const Setup& s) noexcept
{
    // Also refreshes the table and curve pointers that LaneRun reads.
    setTubeType (s.tubeType);
    vPlus = s.vPlus;
    rk = s.rk;
    vk0 = s.vk0;
    rp = s.rp;
    inputLowPassHz = s.inputLowPassHz;
    inputLowPass.copyCoefficientsFrom (s.inputLowPass);
    feedbackOff = s.feedbackOff;

    if (! feedbackOff)
        feedbackLowPass.copyCoefficientsFrom (s.feedbackLowPass);
}

void TubeStage::updateFilters() noexcept
{
    inputLowPass.setLowPass (inputLowPassHz, rate);
    couplingHighPass.setHighPass (couplingHz, rate);
}

void TubeStage::setFeedback (bool on, double frequency) noexcept
{
    feedbackOff = ! on;

    if (on)
        feedbackLowPass.setLowPass (frequency, rate);
}

void TubeStage::settle (double input) noexcept
{
    // A second of samples at most; the feedback loops settle within milliseconds.
    const int limit = std::max (1, rate);
    double previous = lastOutput;

    for (int i = 0; i < limit; ++i)
    {
        process (input);
        const double change = std::abs (lastOutput - previous);
        previous = lastOutput;

        // At least 18 samples run before it may stop; the tolerance is relative, so an output near
        // 200 must change by no more than 2e-11.
        if (i > 16 && change <= 1.0e-13 * std::max (1.0, std::abs (lastOutput)))
            break;
    }

    // x1 matches the y + 1e-23 that process feeds the high-pass, so the first input difference is
    // 0 and, with y1 at 0, the output starts at 0.
    couplingHighPass.x1 = lastOutput + 1.0e-23;
    couplingHighPass.y1 = 0.0;
}

void TubeStage::setTubeType (int type) noexcept
{
    tubeType = std::clamp (type, 0, TubeTableList::size - 1);
    table = tubeTables[tubeType];
    curve = tubeTables.curvePoints (tubeType);
}
