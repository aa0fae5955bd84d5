#pragma once

#include "FirstOrderFilter.h"
#include "../TubeTables.h"

#include <juce_core/juce_core.h>

// One triode stage: input low-pass, cathode feedback, a lookup in its transfer curve, operating
// point removed, and an output coupling high-pass.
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

    // The stage's values, filter states and the divisions of its arithmetic held as a plain
    // value while a loop runs many samples, so that they stay in registers; endRun() hands the
    // states back.
    struct Run
    {
        const float* curve;
        int lastIndex;
        double pointsPerUnit, inputOffset, feedbackRatio, feedbackShare, outputOffset, lastOutput;
        bool couplingOff;
        FirstOrderFilter::Run inputLowPass, feedbackLowPass, couplingHighPass;

        forcedinline double process (double x) noexcept
        {
            const double a = inputLowPass.processLowPass (x);
            // Without feedback the filter still runs and its output is taken 0 times (exactly 0).
            const double u = feedbackLowPass.processLowPass (feedbackRatio * lastOutput) * feedbackShare;

            const double position = pointsPerUnit * (a + u - inputOffset);
            double v;

            if (position <= -1.0)
            {
                v = curve[0];
            }
            else if (position < (double) lastIndex)
            {
                // A position between -1 and 0 truncates to 0 and extrapolates from the first two samples.
                const int i = (int) position;
                const double below = curve[i];
                v = below + (position - i) * ((double) curve[i + 1] - below);
            }
            else
            {
                v = curve[lastIndex];
            }

            const double y = outputOffset + v;
            lastOutput = y;
            return couplingOff ? y : couplingHighPass.processHighPass (y);
        }
    };

    // The input low-pass and feedback low-pass must be in low-pass form, the coupling filter in
    // high-pass form (as every coefficient setter of the stage leaves them).
    Run beginRun() const noexcept
    {
        return { table->samples, table->count - 1, (double) table->pointsPerUnit, vk0 + (double) table->minInput,
                 rk / rp, feedbackOff ? 0.0 : 1.0, vk0 * (rp / rk) - vPlus, lastOutput, couplingOff,
                 inputLowPass.beginRun(), feedbackLowPass.beginRun(), couplingHighPass.beginRun() };
    }

    void endRun (const Run& run) noexcept
    {
        lastOutput = run.lastOutput;
        inputLowPass.endRun (run.inputLowPass);
        feedbackLowPass.endRun (run.feedbackLowPass);
        couplingHighPass.endRun (run.couplingHighPass);
    }

    double process (double x) noexcept
    {
        auto run = beginRun();
        const double y = run.process (x);
        endRun (run);
        return y;
    }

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
};
