/*
 * Models a tube amp one sample at a time: preamp stages with an input filter after the first, a
 * halving, an optional tone stack, master gain plus presence, then a push-pull pair of power
 * stages. update() carries the rate and the fixed values into every stage, and process() takes one
 * snapshot of stage constants per call.
 */
#include "TubeAmp.h"

#include "InputFilterRudovoDiz.h"

#include <algorithm>

TubeAmp::TubeAmp()
    : inputFilter (std::make_unique<InputFilterRudovoDiz>())
{
    struct PreampDefaults
    {
        double vPlus, rk, vk0, rp;
        bool feedback;
    };

    const PreampDefaults defaults[maxPreampStages] = {
        { 334.0, 2700.0, 2.2, 100000.0, true },
        { 334.0, 820.0, 3.3, 100000.0, true },
        { 348.0, 820.0, 1.2, 100000.0, true },
        { 348.0, 100000.0, 3.82, 1.0, false },
    };

    for (int i = 0; i < maxPreampStages; ++i)
    {
        auto& s = preampStages[(size_t) i];
        s.vPlus = defaults[i].vPlus;
        s.rk = defaults[i].rk;
        s.vk0 = defaults[i].vk0;
        s.rp = defaults[i].rp;
        s.couplingHz = 30;
        s.setFeedback (defaults[i].feedback, 86.0);
    }

    update();
}

TubeAmp::~TubeAmp() = default;

void TubeAmp::update()
{
    // Example: factor 2 at 48000 Hz gives a rate of 96000 for all six stages, the input filter and
    // the presence filter, and the tone stack's c becomes 2 x 96000 = 192000.
    rate = factor * sampleRate;

    for (auto* s : { &preampStages[0], &preampStages[1], &preampStages[2], &preampStages[3], &powerStageA, &powerStageB })
        s->rate = rate;

    for (auto& s : preampStages)
        s.updateFilters();

    if (inputFilter != nullptr)
        inputFilter->rate = rate;

    toneStack.c = 2.0 * (double) factor * (double) sampleRate;
    toneStack.resetToPassThrough();
    toneStack.computeCoefficients (bass, middle, treble);

    // The power stages are rewritten to these fixed values on every update, so changes made to
    // them elsewhere do not survive it.
    for (auto* s : { &powerStageA, &powerStageB })
    {
        s->vPlus = 468.0;
        s->rk = 1.0;
        s->vk0 = 0.0;
        s->rp = 3400.0;
        s->couplingHz = 10;
        s->updateFilters();
        s->setFeedback (true, 338.0);
    }

    presenceFilter.setHighPass (presenceHz, rate);
}

TubeAmp::BlockConstants TubeAmp::getBlockConstants() const noexcept
{
    BlockConstants k;

    for (size_t i = 0; i < preampStages.size(); ++i)
        k.preamp[i] = preampStages[i].getBlockConstants();

    k.powerA = powerStageA.getBlockConstants();
    k.powerB = powerStageB.getBlockConstants();
    return k;
}

double TubeAmp::processSample (double x) noexcept
{
    return processSample (x, getBlockConstants());
}

double TubeAmp::processSample (double x, const BlockConstants& k) noexcept
{
    x = preampStages[0].process (x, k.preamp[0]);
    inputFilter->process (x);

    // The clamp keeps indexing inside the array, and a count of 1 or less runs stage 0 only.
    const int count = std::min (preampStageCount, maxPreampStages);

    for (int i = 1; i < count; ++i)
        x = preampStages[(size_t) i].process (x, k.preamp[(size_t) i]);

    x *= 0.5;

    if (toneStackOn)
        x = toneStack.process (x);

    const double g = x * masterGain;
    const double p = g + 1.5 * presenceFilter.process (g);

    // The two power stages take the signal in opposite phase around their offsets; their
    // difference is divided by their 468 V supply.
    return (powerStageA.process (p - 27.01, k.powerA) - powerStageB.process (-27.0 - p, k.powerB)) / 468.0;
}

void TubeAmp::process (double* samples, int frames)
{
    const int count = (int) (frames * numChannels);
    const auto k = getBlockConstants();

    for (int i = 0; i < count; ++i)
        samples[i] = processSample (samples[i], k);
}

std::unique_ptr<InputFilter> TubeAmp::exchangeInputFilter (std::unique_ptr<InputFilter> newFilter) noexcept
{
    // A null filter is refused and the current one kept, so processSample never meets a null
    // filter. The new filter's rate is set only by the next update().
    if (newFilter == nullptr)
        return {};

    std::swap (inputFilter, newFilter);
    return newFilter;
}
