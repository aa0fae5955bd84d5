/*
 * Plain double-precision versions of the amp model and the overdrive, built by copying
 * coefficients and state out of a prepared engine object and then run sample by sample for
 * comparison. Cascade copies the anti-alias filter's sections. Stage copies a tube stage and reads
 * its transfer table with linear interpolation. AmpModel runs the input filter after the first
 * preamp stage, then the rest, then a push-pull power pair, oversampled by the model's factor.
 * Overdrive rebuilds its drive-dependent values each block from the knobs. Everything is read once
 * at construction, so the engine must already be prepared.
 */
#include "ReferenceModels.h"

#include "InputFilterClean.h"
#include "InputFilterCrunch.h"
#include "InputFilterHighGain.h"
#include "InputFilterRudovoDiz.h"

#include <algorithm>
#include <cmath>

namespace Reference
{
    // Replaces any earlier sections. Only coefficients are copied, whereas Stage copies filter
    // memory through takeWithState.
    void Cascade::take (const HornetAudioProcessor::AntiAliasFilter& f)
    {
        sections.clear();

        for (int i = 0; i < f.getNumSections(); ++i)
        {
            const auto& s = f.getSection (i);
            Section section;
            section.b0 = s.getB0();
            section.b1 = s.getB1();
            section.b2 = s.getB2();
            section.a1 = s.getA1();
            section.a2 = s.getA2();
            sections.push_back (section);
        }
    }

    double Cascade::process (double x)
    {
        for (auto& s : sections)
            x = s.process (x);

        return x;
    }

    void Stage::take (const TubeStage& s)
    {
        // The tube's table is looked up by its type and later used through a pointer.
        table = tubeTables[s.tubeType];
        vPlus = s.vPlus;
        rk = s.rk;
        vk0 = s.vk0;
        rp = s.rp;
        // Copying lastOutput lets the feedback path continue from the engine stage's previous
        // output.
        lastOutput = s.lastOutput;
        feedbackOff = s.feedbackOff;
        couplingOff = s.couplingOff;
        inputLowPass.takeWithState (s.inputLowPass);
        feedbackLowPass.takeWithState (s.feedbackLowPass);
        couplingHighPass.takeWithState (s.couplingHighPass);
    }

    double Stage::process (double x)
    {
        const double a = inputLowPass.process (x);
        // The feedback low pass runs even when feedbackOff discards its result, so its state
        // advances either way.
        double u = feedbackLowPass.process (rk / rp * lastOutput);

        if (feedbackOff)
            u = 0.0;

        const TubeTable& t = *table;
        // Position in table samples. For example, with pointsPerUnit 10, minInput -5 and a + u -
        // vk0 = -4.75, position is 2.5, halfway between samples 2 and 3.
        const double position = (double) t.pointsPerUnit * (a + u - vk0 - (double) t.minInput);
        double v;

        if (position <= -1.0)
        {
            // At or below -1 the first sample holds.
            v = t.samples[0];
        }
        else if (position < (double) (t.count - 1))
        {
            // i is the lower neighbour and w the weight of the upper one.
            const int i = (int) position;
            const double w = position - i;
            v = t.samples[i] * (1.0 - w) + t.samples[i + 1] * w;
        }
        else
        {
            // At or past the last index the last sample holds.
            v = t.samples[t.count - 1];
        }

        const double y = vk0 * (rp / rk) - vPlus + v;
        // lastOutput is stored before the coupling high pass, so the feedback sees the unfiltered
        // output.
        lastOutput = y;
        return couplingOff ? y : couplingHighPass.process (y);
    }

    AmpModel::AmpModel (const AmpProcessor& amp, const SoundSettings& settings)
    {
        const auto& model = amp.tubeAmp;
        factor = model.factor;
        // The count is clamped to 0..maxPreampStages. All maxPreampStages stages are copied, but
        // only the first stageCount run.
        stageCount = std::clamp (model.preampStageCount, 0, TubeAmp::maxPreampStages);

        for (int i = 0; i < TubeAmp::maxPreampStages; ++i)
            preamp[i].take (model.preampStages[(size_t) i]);

        powerA.take (model.powerStageA);
        powerB.take (model.powerStageB);
        presence.take (model.presenceFilter);
        up.take (model.upFilter);
        down.take (model.downFilter);

        // Types 1 to 3 pick clean, crunch and high gain; any other value picks RudovoDiz.
        switch (settings.inputType)
        {
            case 1:  inputFilter = std::make_unique<InputFilterClean>(); break;
            case 2:  inputFilter = std::make_unique<InputFilterCrunch>(); break;
            case 3:  inputFilter = std::make_unique<InputFilterHighGain>(); break;
            default: inputFilter = std::make_unique<InputFilterRudovoDiz>(); break;
        }

        // The rate is set before setValue, as makeFilter does in the input filter tests.
        inputFilter->rate = model.rate;
        inputFilter->setValue ((double) settings.hornetDrive);

        multipliers = { settings.masterMultiplierOff, settings.masterMultiplier025, settings.masterMultiplier050,
                        settings.masterMultiplier075, settings.masterMultiplier100 };
    }

    double AmpModel::processSample (double x)
    {
        // Stage 0 always runs, even when stageCount is 0 or 1; the input filter works on x in
        // place.
        x = preamp[0].process (x);
        inputFilter->process (x);

        for (int i = 1; i < stageCount; ++i)
            x = preamp[i].process (x);

        x *= 0.5;

        const double g = x * masterGain;
        const double p = g + 1.5 * presence.process (g);
        // The two power stages take opposite-signed drive around fixed offsets, and their outputs
        // are subtracted.
        return (powerA.process (p - 27.01) - powerB.process (-27.0 - p)) / 468.0;
    }

    void AmpModel::processBlock (float* samples, int n, float master, float drive)
    {
        // The master gain is computed once per block from the knobs and the five multipliers.
        masterGain = AmpProcessor::masterGainFor (master, drive, multipliers);

        // Below a factor of 2 the model runs at the device rate and up and down stay unused.
        if (factor < 2)
        {
            for (int i = 0; i < n; ++i)
                samples[i] = (float) processSample ((double) samples[i]);

            return;
        }

        upsampled.assign ((size_t) (n * factor), 0.0);

        // Each input sample is repeated factor times, for example 256 samples at factor 4 give
        // 1024, and up then smooths them.
        for (int i = 0; i < n; ++i)
            std::fill_n (upsampled.begin() + i * factor, factor, (double) samples[i]);

        for (auto& x : upsampled)
            x = up.process (x);

        for (auto& x : upsampled)
            x = down.process (processSample (x));

        // Keeps every factor-th output, indices 0, 4, 8 at factor 4; the up and down filters keep
        // their state across blocks.
        for (int j = 0; j < n; ++j)
            samples[j] = (float) upsampled[(size_t) (j * factor)];
    }

    namespace
    {
        double shape (double u)
        {
            const double v = 0.1071000671 * u + u / (0.37011709966 * u * u + 1.1605589854);
            // The rational curve is clamped, so shape always returns a value in [-1, 1].
            return std::clamp (v, -1.0, 1.0);
        }
    }

    Overdrive::Overdrive (const ts9& model)
    {
        inputHighPass.take (model.inputHighPass);
        outputLowPass.take (model.outputLowPass);
        toneHighPass.take (model.toneHighPass);

        const auto& shelf = model.highShelf.getBiquad();
        highShelf.b0 = shelf.getB0();
        highShelf.b1 = shelf.getB1();
        highShelf.b2 = shelf.getB2();
        highShelf.a1 = shelf.getA1();
        highShelf.a2 = shelf.getA2();
        // The oversampled rate is kept for the drive low pass that processBlock rebuilds.
        rate = (double) model.getOversampledRate();
    }

    void Overdrive::processBlock (float* samples, int n, float driveKnob, float toneKnob, float levelKnob)
    {
        const double d = (double) driveKnob;
        // Drive enters as its fourth power, so drive 0.5 gives 0.0625.
        const double d4 = d * d * d * d;
        const double preGain = 112.20184543018587 * d4 + 11.220184543019098;
        const double tone = (double) toneKnob;
        const double level = (double) (levelKnob / 10.0f);
        // driveFactor falls from 1 at drive 0 to 0.3 at drive 1.
        const double driveFactor = 1.0 - 0.7 * d4;

        FirstOrderFilter lowPass;
        // The corner moves from 20000 Hz at drive 0 to 8000 Hz at drive 1, and is rebuilt every
        // block.
        lowPass.setLowPass (20000.0 - 12000.0 * d4, rate);
        driveLowPass.take (lowPass);

        for (int i = 0; i < n; ++i)
        {
            const double x = (double) samples[i];
            const double h = inputHighPass.process (preGain * x * 0.8);
            // An odd exponential clip that keeps c within (-1, 1).
            const double c = h > 0.0 ? 1.0 - std::exp (-h) : std::exp (h) - 1.0;
            const double w = driveLowPass.process (c);
            const double s = 0.33 * shape (3.0 * (x + w));
            const double low = outputLowPass.process (s);
            const double noise = toneHighPass.process (0.822172 * low);
            const double high = highShelf.process (low);
            // Tone crossfades between the high-shelved signal at 1 and the low signal minus its
            // high-passed part at 0.
            const double y = (tone * high + (1.0 - tone) * (low - noise)) * level * driveFactor;
            // The final shape limits every output sample to ±0.33.
            samples[i] = (float) (0.33 * shape (y * 11.091748152623481 * 3.0));
        }
    }
}
