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
    s.inputLowPassHz = (double) tubeTables[s.tubeType]->stageHz;
    s.inputLowPass.setLowPass (s.inputLowPassHz, stageRate);
    s.feedbackOff = ! (lowPassFbk > 0.0);

    if (! s.feedbackOff)
        s.feedbackLowPass.setLowPass (lowPassFbk, stageRate);

    return s;
}

void TubeStage::applySetup (const Setup& s) noexcept
{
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

        if (i > 16 && change <= 1.0e-13 * std::max (1.0, std::abs (lastOutput)))
            break;
    }

    couplingHighPass.x1 = lastOutput + 1.0e-23;
    couplingHighPass.y1 = 0.0;
}

void TubeStage::setTubeType (int type) noexcept
{
    tubeType = std::clamp (type, 0, TubeTableList::size - 1);
    table = tubeTables[tubeType];
    curve = tubeTables.paddedSamples (tubeType);
}

TubeStage::PairRun::PairRun (const TubeStage& first, const TubeStage* second) noexcept
{
    const TubeStage& s0 = first;
    const TubeStage& s1 = second != nullptr ? *second : first;

    auto lanes = [&s0, &s1] (auto value) { return DoublePair::of ((double) value (s0), (double) value (s1)); };

    inB0 = lanes ([] (const TubeStage& s) { return s.inputLowPass.b0; });
    inA1 = lanes ([] (const TubeStage& s) { return s.inputLowPass.a1; });
    inX = lanes ([] (const TubeStage& s) { return s.inputLowPass.x1; });
    inY = lanes ([] (const TubeStage& s) { return s.inputLowPass.y1; });
    feedbackRatio = lanes ([] (const TubeStage& s) { return s.rk / s.rp; });
    fbB0 = lanes ([] (const TubeStage& s) { return s.feedbackLowPass.b0; });
    fbA1 = lanes ([] (const TubeStage& s) { return s.feedbackLowPass.a1; });
    fbX = lanes ([] (const TubeStage& s) { return s.feedbackLowPass.x1; });
    fbY = lanes ([] (const TubeStage& s) { return s.feedbackLowPass.y1; });
    pointsPerUnit = lanes ([] (const TubeStage& s) { return (double) s.table->pointsPerUnit; });
    feedbackTaken = pointsPerUnit * lanes ([] (const TubeStage& s) { return s.feedbackOff ? 0.0 : 1.0; });
    feedbackLoop = feedbackTaken * fbB0 * feedbackRatio;
    fbTiny = fbB0 * DoublePair::both (1.0e-23);
    inputOffset = lanes ([] (const TubeStage& s) { return s.vk0 + (double) s.table->minInput; });
    outputOffset = lanes ([] (const TubeStage& s) { return s.vk0 * (s.rp / s.rk) - s.vPlus; });
    lastOutput = lanes ([] (const TubeStage& s) { return s.lastOutput; });
    minusOne = DoublePair::both (-1.0);
    lastIndex = lanes ([] (const TubeStage& s) { return s.table->count - 1; });
    hpB0 = lanes ([] (const TubeStage& s) { return s.couplingHighPass.b0; });
    hpA1 = lanes ([] (const TubeStage& s) { return s.couplingHighPass.a1; });
    hpX = lanes ([] (const TubeStage& s) { return s.couplingHighPass.x1; });
    hpY = lanes ([] (const TubeStage& s) { return s.couplingHighPass.y1; });
    couplingOn = DoublePair::mask (! s0.couplingOff, ! s1.couplingOff);
    anyCouplingOff = s0.couplingOff || s1.couplingOff;
    curve0 = s0.curve;
    curve1 = s1.curve;
}

void TubeStage::PairRun::end (TubeStage& first, TubeStage* second) const noexcept
{
    auto handBack = [this] (TubeStage& s, auto lane)
    {
        s.inputLowPass.x1 = lane (inX);
        s.inputLowPass.y1 = lane (inY);
        s.feedbackLowPass.x1 = lane (fbX);
        s.feedbackLowPass.y1 = lane (fbY);
        s.lastOutput = lane (lastOutput);
        s.couplingHighPass.x1 = lane (hpX);
        s.couplingHighPass.y1 = lane (hpY);
    };

    handBack (first, [] (DoublePair p) { return p.lane0(); });

    if (second != nullptr)
        handBack (*second, [] (DoublePair p) { return p.lane1(); });
}
