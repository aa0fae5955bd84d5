#include "TubeAmp.h"

#include "InputFilterClean.h"
#include "InputFilterRudovoDiz.h"
#include "InputFilterShelf.h"

#include <algorithm>
#include <type_traits>

#if defined(__GNUC__)
 #define TORVO_ALWAYS_INLINE_LAMBDA __attribute__ ((always_inline))
#else
 #define TORVO_ALWAYS_INLINE_LAMBDA
#endif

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

template <int Stages, typename FilterInput>
void TubeAmp::runChain (double* samples, int count, FilterInput&& filterInput) noexcept
{
    static_assert (Stages >= 1 && Stages <= maxPreampStages, "stage 0 always runs");
    constexpr bool backPair = Stages >= 3;

    // Preamp stages 0 and 1 in one pair, 2 and 3 in another, the push and pull sides in a third.
    TubeStage::PairRun front (preampStages[0], Stages >= 2 ? &preampStages[1] : nullptr);
    TubeStage::PairRun back (preampStages[backPair ? 2 : 0], Stages >= 4 ? &preampStages[3] : nullptr);
    TubeStage::PairRun power (powerStageA, &powerStageB);
    auto presence = presenceFilter.beginRun();
    const double gain = masterGain;
    const bool toneStackRuns = toneStackOn;
    constexpr double outputScale = 1.0 / 468.0;
    const auto bothOn = DoublePair::mask (true, true);

    // The chain is pipelined: in step j stage 0 (with the input filter) takes sample j, preamp
    // stage k sample j - k and the power section sample j - Stages. Every stage still sees its
    // samples in order, so the result is that of running each sample through the whole chain;
    // but the stages' recursions in one step are independent, so they overlap and two of them
    // share the instructions of one. What a stage hands on waits in `next` for the following
    // step, not in the block, whose samples are read once and written once.
    constexpr int depth = Stages + 1;
    std::array<double, depth> next {};

    auto inRange = [count] (int m) { return m >= 0 && m < count; };

    // Stages k and k + 1 of the preamp as one pair (the second only where it exists), on what
    // the stages before them handed on.
    auto runPair = [&] (TubeStage::PairRun& pair, int j, int k, double first, auto guarded) TORVO_ALWAYS_INLINE_LAMBDA -> DoublePair
    {
        constexpr bool checked = decltype (guarded)::value;
        const bool second = k + 1 < Stages;
        const auto in = DoublePair::of (first, second ? next[(size_t) k + 1] : 0.0);

        if constexpr (checked)
            return pair.template process<true> (in, DoublePair::mask (inRange (j - k), second && inRange (j - k - 1)));
        else
            return pair.template process<false> (in, bothOn);
    };

    auto step = [&] (int j, auto guarded) TORVO_ALWAYS_INLINE_LAMBDA
    {
        constexpr bool checked = decltype (guarded)::value;
        auto handed = next;

        const auto y01 = runPair (front, j, 0, ! checked || j < count ? samples[j] : 0.0, guarded);
        double x = y01.lane0();

        if (! checked || j < count)
            filterInput (x);

        handed[1] = x;

        if constexpr (Stages >= 2)
            handed[2] = y01.lane1();

        if constexpr (backPair)
        {
            const auto y23 = runPair (back, j, 2, next[2], guarded);
            handed[3] = y23.lane0();

            if constexpr (Stages >= 4)
                handed[4] = y23.lane1();
        }

        const int m = j - Stages;

        if (! checked || inRange (m))
        {
            double v = next[(size_t) Stages] * 0.5;

            if (toneStackRuns)
                v = toneStack.process (v);

            const double g = v * gain;
            const double p = g + 1.5 * presence.processHighPass (g);
            const auto sides = power.process<false> (DoublePair::of (p + pushBias, pullBias - p), bothOn);
            samples[m] = (sides.lane0() - sides.lane1()) * outputScale;
        }

        next = handed;
    };

    const int steps = count + depth - 1;
    const int rampUp = std::min (depth - 1, steps);
    const int steady = std::max (rampUp, count);
    int j = 0;

    for (; j < rampUp; ++j)
        step (j, std::true_type{});

    for (; j < steady; ++j)
        step (j, std::false_type{});

    for (; j < steps; ++j)
        step (j, std::true_type{});

    front.end (preampStages[0], Stages >= 2 ? &preampStages[1] : nullptr);

    if constexpr (backPair)
        back.end (preampStages[2], Stages >= 4 ? &preampStages[3] : nullptr);

    power.end (powerStageA, &powerStageB);
    presenceFilter.endRun (presence);
}

template <typename FilterInput>
void TubeAmp::runChain (double* samples, int count, FilterInput&& filterInput) noexcept
{
    // Stage 0 always runs, whatever the count.
    switch (std::clamp (preampStageCount, 1, maxPreampStages))
    {
        case 1:  runChain<1> (samples, count, filterInput); break;
        case 2:  runChain<2> (samples, count, filterInput); break;
        case 3:  runChain<3> (samples, count, filterInput); break;
        default: runChain<4> (samples, count, filterInput); break;
    }
}

void TubeAmp::process (double* samples, int frames)
{
    const int count = (int) (frames * numChannels);
    InputFilter* filter = inputFilter.get();

    // The input filter's kind is looked up once per block, so that the chain calls it directly.
    if (auto* highPass = dynamic_cast<InputFilterRudovoDiz*> (filter))
    {
        auto run = highPass->highPass.beginRun();
        runChain (samples, count, [&run] (double& x) { x = run.processHighPass (x); });
        highPass->highPass.endRun (run);
    }
    else if (auto* shelf = dynamic_cast<InputFilterShelf*> (filter))
    {
        auto run = shelf->shelf.beginRun (0);
        runChain (samples, count, [&run] (double& x) { x = run.process (x); });
        shelf->shelf.endRun (0, run);
    }
    else if (auto* clean = dynamic_cast<InputFilterClean*> (filter))
    {
        const double level = clean->level;
        runChain (samples, count, [level] (double& x) { x *= level; });
    }
    else
    {
        runChain (samples, count, [filter] (double& x) { if (filter != nullptr) filter->process (x); });
    }
}

void TubeAmp::settle() noexcept
{
    // Stage by stage in signal order: a silent preamp hands on nothing (its coupling passes no
    // DC), the power sides sit at their bias.
    for (int i = 0; i < std::clamp (preampStageCount, 1, maxPreampStages); ++i)
        preampStages[(size_t) i].settle (0.0);

    powerStageA.settle (pushBias);
    powerStageB.settle (pullBias);
}

std::unique_ptr<InputFilter> TubeAmp::exchangeInputFilter (std::unique_ptr<InputFilter> newFilter) noexcept
{
    if (newFilter == nullptr)
        return {};

    std::swap (inputFilter, newFilter);
    return newFilter;
}
