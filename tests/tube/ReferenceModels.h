#pragma once

#include "AmpProcessor.h"
#include "EffectsODProcessor.h"
#include "InputFilter.h"

#include <memory>
#include <vector>

// The model stages' arithmetic as first written: per sample, in double precision, the
// anti-alias cascades in direct form II over a zero-order-hold upsampled block. Configured from
// a prepared production stage, so that both run the same coefficients from the same state; the
// engine's output is compared with it.
namespace Reference
{
    struct OnePole
    {
        double y1 = 0.0, x1 = 0.0, b0 = 0.0, b1 = 0.0, a1 = 0.0;

        void take (const FirstOrderFilter& f) { b0 = f.b0; b1 = f.b1; a1 = f.a1; }
        void takeWithState (const FirstOrderFilter& f) { take (f); x1 = f.x1; y1 = f.y1; }

        double process (double x)
        {
            const double in = x + 1.0e-23;
            const double y = b0 * in + b1 * x1 + a1 * y1;
            y1 = y;
            x1 = in;
            return y;
        }
    };

    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0, v1 = 0.0, v2 = 0.0;

        double process (double x)
        {
            const double w = x - a1 * v1 - a2 * v2;
            const double y = b0 * w + b1 * v1 + b2 * v2;
            v2 = v1;
            v1 = w;
            return y;
        }
    };

    struct Cascade
    {
        std::vector<Section> sections;

        void take (const HornetAudioProcessor::AntiAliasFilter& f);
        double process (double x);
    };

    struct Stage
    {
        const TubeTable* table = nullptr;
        double vPlus = 0.0, rk = 1.0, vk0 = 0.0, rp = 1.0, lastOutput = 0.0;
        bool feedbackOff = false, couplingOff = false;
        OnePole inputLowPass, feedbackLowPass, couplingHighPass;

        void take (const TubeStage& s);
        double process (double x);
    };

    // The amp model stage minus its mute: master gain per block, oversampled tube model.
    class AmpModel
    {
    public:
        // From a stage that has been prepared and has taken its definition (one processed block).
        AmpModel (const AmpProcessor& amp, const SoundSettings& settings);

        void processBlock (float* samples, int n, float master, float drive);

    private:
        double processSample (double x);

        int factor = 1;
        int stageCount = 0;
        Stage preamp[TubeAmp::maxPreampStages];
        Stage powerA, powerB;
        std::unique_ptr<InputFilter> inputFilter;
        OnePole presence;
        double masterGain = 0.0;
        AmpProcessor::Multipliers multipliers {};
        Cascade up, down;
        std::vector<double> upsampled;
    };

    // The overdrive pedal's model at the block's rate.
    class Overdrive
    {
    public:
        explicit Overdrive (const ts9& model);

        void processBlock (float* samples, int n, float drive, float tone, float level);

    private:
        OnePole inputHighPass, driveLowPass, outputLowPass, toneHighPass;
        Section highShelf;
        double rate = 44100.0;
    };
}
