#include "TubeAmp.h"

#include "InputFilterClean.h"
#include "InputFilterRudovoDiz.h"
#include "InputFilterShelf.h"

#if TORVO_AVX_DISPATCH
 #include "DoubleQuad.h"
#endif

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

namespace
{
#if TORVO_AVX_DISPATCH
    using QuadRun = TubeStage::LaneRun<DoubleQuad>;
#else
    struct QuadRun {};
#endif

    // The place of a run that a lane count does not need.
    struct NoRun
    {
        explicit NoRun (const TubeStage* const*) noexcept {}
    };

    // The chain on its own, without anti-alias filters running along.
    struct NoFeed {};
}

template <int Stages, bool FourLanes, typename FilterInput, typename Feed>
__attribute__ ((always_inline)) inline void TubeAmp::runChainIn (double* samples, int count, FilterInput&& filterInput, Feed& feed) noexcept
{
    static_assert (Stages >= 1 && Stages <= maxPreampStages, "stage 0 always runs");
    constexpr bool backPair = Stages >= 3;
    constexpr bool pairs = ! FourLanes;

    // Preamp stages 0 and 1 in one pair, 2 and 3 in another, the push and pull sides in a third;
    // with four lanes, preamp stages 0 and 1 and the two sides in one run, 2 and 3 in a pair.
    TubeStage* const frontStages[] { &preampStages[0], Stages >= 2 ? &preampStages[1] : nullptr };
    TubeStage* const backStages[] { &preampStages[backPair ? 2 : 0], Stages >= 4 ? &preampStages[3] : nullptr };
    TubeStage* const powerStages[] { &powerStageA, &powerStageB };
    TubeStage* const fourStages[] { frontStages[0], frontStages[1], &powerStageA, &powerStageB };

    std::conditional_t<pairs, TubeStage::PairRun, QuadRun> front (pairs ? frontStages : fourStages);
    TubeStage::PairRun back (backStages);
    std::conditional_t<pairs, TubeStage::PairRun, NoRun> power (powerStages);
    auto presence = presenceFilter.beginRun();
    const double gain = masterGain;
    const bool toneStackRuns = toneStackOn;
    constexpr double outputScale = 1.0 / 468.0;

    // The chain is pipelined: in step j stage 0 (with the input filter) takes sample j, preamp
    // stage k sample j - k D and the power section sample j - Stages D. Every stage still sees its
    // samples in order, so the result is that of running each sample through the whole chain;
    // but the stages' recursions in one step are independent, so they overlap and two (or four)
    // of them share the instructions of one. What a stage hands on waits in `handed` (handed[k]:
    // handed on k + 1 steps ago), not in the block, whose samples are read once and written once.
    // With four lanes the lanes share one vector, so a stage's output feeds the next stage's
    // lane D steps later: D is 3, which leaves room for a stage's whole path (lookup, coupling,
    // and the input filter or the presence filter between stages) within the steps between, and
    // the presence filter runs one step before the power section.
    constexpr int handOff = FourLanes ? 3 : 1;
    constexpr int powerLag = Stages * handOff;
    constexpr int depth = powerLag + 1;
    // Slot k (1 .. Stages - 1): the input of preamp stage k; slot Stages: the last preamp stage's
    // output; slot Stages + 1: the power section's input (four lanes).
    constexpr size_t powerSlot = (size_t) Stages + 1;
    std::array<std::array<double, Stages + 2>, handOff> handed {};
    auto& fresh = handed[0];
    const auto& handedIn = handed[handOff - 1];
    const auto& lastPreampOut = handed[handOff >= 2 ? handOff - 2 : 0];

    auto inRange = [count] (int m) { return m >= 0 && m < count; };

    // The power section's input for sample m, from what the last preamp stage handed on.
    auto powerInput = [&] (int m, auto guarded) TORVO_ALWAYS_INLINE_LAMBDA
    {
        if (decltype (guarded)::value && ! inRange (m))
            return 0.0;

        double v = lastPreampOut[(size_t) Stages] * 0.5;

        if (toneStackRuns)
            v = toneStack.process (v);

        const double g = v * gain;
        return g + 1.5 * presence.processHighPass (g);
    };

    // Stages k and k + 1 of the preamp as one pair (the second only where it exists), on what
    // the stages before them handed on.
    auto runPair = [&] (TubeStage::PairRun& pair, int j, int k, double first, auto guarded) TORVO_ALWAYS_INLINE_LAMBDA -> DoublePair
    {
        constexpr bool checked = decltype (guarded)::value;
        const bool second = k + 1 < Stages;
        const auto in = DoublePair::of (first, second ? handedIn[(size_t) k + 1] : 0.0);

        if constexpr (checked)
            return pair.template process<true> (in, DoublePair::mask (inRange (j - k * handOff),
                                                                      second && inRange (j - (k + 1) * handOff)));
        else
            return pair.template process<false> (in, DoublePair::mask (true, true));
    };

    auto step = [&] (int j, auto guarded) TORVO_ALWAYS_INLINE_LAMBDA
    {
        constexpr bool checked = decltype (guarded)::value;
        auto produced = fresh;
        const int m = j - powerLag;
        const double input = ! checked || j < count ? samples[j] : 0.0;
        double x, second = 0.0, push = 0.0, pull = 0.0;

        if constexpr (pairs)
        {
            const auto y01 = runPair (front, j, 0, input, guarded);
            x = y01.lane0();
            second = y01.lane1();
        }
        else
        {
           #if TORVO_AVX_DISPATCH
            const double p = fresh[powerSlot];
            const bool hasSecond = Stages >= 2;
            const auto in = DoubleQuad::of (input, hasSecond ? handedIn[1] : 0.0, p + pushBias, pullBias - p);
            DoubleQuad y;

            if constexpr (checked)
            {
                const bool powerOn = inRange (m);
                y = front.template process<true> (in, DoubleQuad::mask (inRange (j), hasSecond && inRange (j - handOff), powerOn, powerOn));
            }
            else
            {
                y = front.template process<false> (in, DoubleQuad::mask (true, true, true, true));
            }

            x = y.lane (0);
            second = y.lane (1);
            push = y.lane (2);
            pull = y.lane (3);

            // The power section's input for the next step.
            produced[powerSlot] = powerInput (m + 1, guarded);
           #endif
        }

        if (! checked || j < count)
            filterInput (x);

        produced[1] = x;

        if constexpr (Stages >= 2)
            produced[2] = second;

        if constexpr (backPair)
        {
            const auto y23 = runPair (back, j, 2, handedIn[2], guarded);
            produced[3] = y23.lane0();

            if constexpr (Stages >= 4)
                produced[4] = y23.lane1();
        }

        if constexpr (pairs)
        {
            if (! checked || inRange (m))
            {
                const double p = powerInput (m, std::false_type {});
                const auto sides = power.template process<false> (DoublePair::of (p + pushBias, pullBias - p), DoublePair::mask (true, true));
                push = sides.lane0();
                pull = sides.lane1();
            }
        }

        if (! checked || inRange (m))
            samples[m] = (push - pull) * outputScale;

        for (int k = handOff - 1; k > 0; --k)
            handed[(size_t) k] = handed[(size_t) k - 1];

        fresh = produced;
    };

    const int steps = count + depth - 1;
    const int rampUp = std::min (depth - 1, steps);
    const int steady = std::max (rampUp, count);

    // With the anti-alias filters along (fed), step t of the loop is the up-sampling filter's
    // step t, the chain's step t - lead (on the value the up filter wrote one step before) and
    // the down-sampling filter's step t - downLag (on the chain's output of one step before).
    // The three recursions are independent within a step, so they overlap; the filters' and the
    // chain's own first and last steps run guarded.
    constexpr bool fed = ! std::is_same_v<Feed, NoFeed>;
    int lead = 0, downLag = 0, total = steps, from = rampUp, to = steady;

    if constexpr (fed)
    {
        lead = Feed::latency + 1;
        downLag = lead + powerLag + 1;
        total = downLag + feed.steps();
        from = std::max (lead + rampUp, downLag + Feed::latency);
        to = std::max (from, std::min (lead + steady, feed.count()));
    }

    auto local = feed;

    auto fusedStep = [&] (int t, auto guarded) TORVO_ALWAYS_INLINE_LAMBDA
    {
        constexpr bool checked = decltype (guarded)::value;

        if constexpr (fed)
            local.template upStep<checked> (t);

        const int j = t - lead;

        if (! checked || (j >= 0 && j < steps))
            step (j, guarded);

        if constexpr (fed)
            local.template downStep<checked> (t - downLag);
    };

    int t = 0;

    for (; t < from; ++t)
        fusedStep (t, std::true_type{});

    for (; t < to; ++t)
        fusedStep (t, std::false_type{});

    for (; t < total; ++t)
        fusedStep (t, std::true_type{});

    feed = local;

    if constexpr (pairs)
    {
        front.end (frontStages);
        power.end (powerStages);
    }
    else
    {
        front.end (fourStages);
        (void) power;
    }

    if constexpr (backPair)
        back.end (backStages);

    presenceFilter.endRun (presence);
}

template <int Stages, typename FilterInput, typename Feed>
void TubeAmp::runChainPairs (double* samples, int count, FilterInput&& filterInput, Feed& feed) noexcept
{
    runChainIn<Stages, false> (samples, count, filterInput, feed);
}

#if TORVO_AVX_DISPATCH
template <int Stages, typename FilterInput, typename Feed>
__attribute__ ((target ("avx"))) void TubeAmp::runChainFourLanes (double* samples, int count, FilterInput&& filterInput, Feed& feed) noexcept
{
    runChainIn<Stages, true> (samples, count, filterInput, feed);
}

// This file is compiled without contraction into fused multiply-adds (CMakeLists.txt), which
// AVX-512 would otherwise allow.
template <int Stages, typename FilterInput, typename Feed>
__attribute__ ((target ("avx512f,avx512vl"))) void TubeAmp::runChainFourLanesAvx512 (double* samples, int count, FilterInput&& filterInput, Feed& feed) noexcept
{
    runChainIn<Stages, true> (samples, count, filterInput, feed);
}
#endif

template <int Stages, typename FilterInput, typename Feed>
void TubeAmp::runChain (double* samples, int count, FilterInput&& filterInput, Feed& feed) noexcept
{
   #if TORVO_AVX_DISPATCH
    if (fourLanes)
    {
        if (fourLanesInAvx512)
            runChainFourLanesAvx512<Stages> (samples, count, filterInput, feed);
        else
            runChainFourLanes<Stages> (samples, count, filterInput, feed);

        return;
    }
   #endif

    runChainPairs<Stages> (samples, count, filterInput, feed);
}

template <typename FilterInput, typename Feed>
void TubeAmp::runChain (double* samples, int count, FilterInput&& filterInput, Feed& feed) noexcept
{
    // Stage 0 always runs, whatever the count.
    switch (std::clamp (preampStageCount, 1, maxPreampStages))
    {
        case 1:  runChain<1> (samples, count, filterInput, feed); break;
        case 2:  runChain<2> (samples, count, filterInput, feed); break;
        case 3:  runChain<3> (samples, count, filterInput, feed); break;
        default: runChain<4> (samples, count, filterInput, feed); break;
    }
}

void TubeAmp::process (double* samples, int frames)
{
    NoFeed alone;
    processWith (samples, (int) (frames * numChannels), alone);
}

bool TubeAmp::processOversampled (OversampledRun& run) noexcept
{
    processWith (run.block(), run.count(), run);
    return true;
}

template <typename Feed>
void TubeAmp::processWith (double* samples, int count, Feed& feed) noexcept
{
    InputFilter* filter = inputFilter.get();

    // The input filter's kind is looked up once per block, so that the chain calls it directly.
    switch (filter != nullptr ? filter->getKind() : InputFilter::Kind::other)
    {
        case InputFilter::Kind::highPass:
        {
            auto& highPass = static_cast<InputFilterRudovoDiz*> (filter)->highPass;
            auto run = highPass.beginRun();
            runChain (samples, count, [&run] (double& x) { x = run.processHighPass (x); }, feed);
            highPass.endRun (run);
            break;
        }
        case InputFilter::Kind::shelf:
        {
            auto& shelf = static_cast<InputFilterShelf*> (filter)->shelf;
            auto run = shelf.beginRun (0);
            runChain (samples, count, [&run] (double& x) { x = run.process (x); }, feed);
            shelf.endRun (0, run);
            break;
        }
        case InputFilter::Kind::clean:
        {
            const double level = static_cast<InputFilterClean*> (filter)->level;
            runChain (samples, count, [level] (double& x) { x *= level; }, feed);
            break;
        }
        case InputFilter::Kind::other:
        default:
            runChain (samples, count, [filter] (double& x) { if (filter != nullptr) filter->process (x); }, feed);
            break;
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
