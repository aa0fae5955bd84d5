#pragma once

#include "FirstOrderFilter.h"
#include "../TubeTables.h"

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

    // The divisions of process(), taken once per block by a caller that runs many samples.
    struct BlockConstants
    {
        double feedbackRatio, outputOffset;
    };

    BlockConstants getBlockConstants() const noexcept { return { rk / rp, vk0 * (rp / rk) - vPlus }; }

    double process (double x) noexcept { return process (x, getBlockConstants()); }

    // Same as process (x), with the constants of the current values.
    double process (double x, const BlockConstants& k) noexcept
    {
        const double a = inputLowPass.process (x);
        double u = feedbackLowPass.process (k.feedbackRatio * lastOutput);

        if (feedbackOff)
            u = 0.0;

        const TubeTable& t = *table;
        const double position = (double) t.pointsPerUnit * (a + u - vk0 - (double) t.minInput);
        double v;

        if (position <= -1.0)
        {
            v = t.samples[0];
        }
        else if (position < (double) (t.count - 1))
        {
            const int i = (int) position;
            const double w = position - i;
            v = t.samples[i] * (1.0 - w) + t.samples[i + 1] * w;
        }
        else
        {
            v = t.samples[t.count - 1];
        }

        const double y = k.outputOffset + v;
        lastOutput = y;
        return couplingOff ? y : couplingHighPass.process (y);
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
