/*
 * Tests the oversampling base and the tube amp chain: factor clamping and filter redesign, low
 * frequencies surviving an oversampled run, large blocks split into pieces without changing the
 * result, and fused or pipelined paths giving bit for bit what the filters and stages give when
 * run one after the other. Each reference is built from copies of the amp's stages and filters
 * taken before any processing, so both sides start from the same state. Both equivalence tests
 * repeat over every lane form this processor supports, chosen on the amp before its rate and
 * factor are set.
 */
#include "TubeAmp.h"
#include "InputFilterClean.h"
#include "InputFilterCrunch.h"
#include "InputFilterRudovoDiz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // Passes samples through unchanged and counts how many it saw.
    struct IdentityModel : HornetAudioProcessor
    {
        // Leaves the samples alone, so any change to the block can only come from the oversampling
        // filters around it.
        void process (double*, int frames) override { processedFrames += frames; }
        void update() override { ++updates; }
        int processedFrames = 0;
        int updates = 0;
    };

    // Sample i holds amplitude · sin(2π f i / rate), starting at zero phase.
    std::vector<double> sine (int n, double frequency, double rate, double amplitude)
    {
        std::vector<double> x ((size_t) n);

        for (int i = 0; i < n; ++i)
            x[(size_t) i] = amplitude * std::sin (2.0 * 3.141592653589793 * frequency * i / rate);

        return x;
    }

    // The forms of the chain's loop this processor runs: pairs, and four lanes in AVX and in
    // AVX-512 where it has them.
    struct LaneForm
    {
        const char* name;
        bool fourLanes, avx512;

        void useIn (TubeAmp& amp) const
        {
            amp.fourLanes = fourLanes;
            amp.fourLanesInAvx512 = avx512;
        }
    };

    std::vector<LaneForm> laneForms()
    {
        // The paired form is always tested; the four-lane forms only join when the processor
        // reports the instruction set.
        std::vector<LaneForm> forms { { "pairs", false, false } };

        if (TorvoSimd::hasAvx)
            forms.push_back ({ "four lanes", true, false });

        if (TorvoSimd::hasAvx512)
            forms.push_back ({ "four lanes in AVX-512", true, true });

        return forms;
    }
}

TEST (HornetAudioProcessor, FactorBelowOneMeansOneAndEveryFactorRedesignsAndUpdates)
{
    IdentityModel model;
    model.setSampleRate (48000);

    // A negative factor is taken as 1, and even that call redesigns the filters and calls update
    // once.
    model.setOversamplingFactor (-3);
    EXPECT_EQ (model.factor, 1);
    EXPECT_EQ (model.updates, 1);
    EXPECT_NEAR (std::abs (model.upFilter.response (0.4)), 1.0, 1.0e-12);

    model.setOversamplingFactor (4);
    EXPECT_EQ (model.updates, 2);
    // At factor 4 the down filter is read at 0.125, which is 1/(2 × 4), and must sit 9 dB down
    // there.
    EXPECT_NEAR (20.0 * std::log10 (std::abs (model.downFilter.response (0.125))), -9.0, 1.0e-6);

    // At factor 1 the block is run as it is, without the anti-alias path.
    model.setOversamplingFactor (1);
    auto x = sine (64, 1000.0, 48000.0, 1.0);
    const auto original = x;
    model.run (x.data(), 64);
    EXPECT_EQ (model.processedFrames, 64);
    EXPECT_EQ (x, original);
}

TEST (HornetAudioProcessor, OversampledRunKeepsLowFrequenciesAndRunsTheModelAtTheHigherRate)
{
    IdentityModel model;
    model.setSampleRate (48000);
    model.setOversamplingFactor (4);
    // Preparing for 512 frames while running 4096 makes the run go in pieces.
    model.prepareRun (512);

    auto x = sine (4096, 500.0, 48000.0, 1.0);
    model.run (x.data(), 4096);
    // The model sees four upsampled samples for each of the 4096 inputs.
    EXPECT_EQ (model.processedFrames, 4 * 4096);

    double peak = 0.0;

    // The first 2048 outputs are skipped so the filters' start-up transient does not count toward
    // the peak.
    for (size_t i = 2048; i < x.size(); ++i)
        peak = std::max (peak, std::abs (x[i]));

    EXPECT_NEAR (peak, 1.0, 0.01);
}

// Two amps differ only in prepared size; a 5000-sample run must match exactly whether it goes in
// pieces of 100 or all at once, so state has to carry across pieces.
TEST (HornetAudioProcessor, BlocksLargerThanPreparedAreRunInPiecesWithTheSameResult)
{
    auto makeAmp = [] (int preparedFrames)
    {
        auto amp = std::make_unique<TubeAmp>();
        amp->setSampleRate (48000);
        amp->setOversamplingFactor (4);
        amp->prepareRun (preparedFrames);
        return amp;
    };

    auto small = makeAmp (100);
    auto large = makeAmp (5000);
    auto a = sine (5000, 220.0, 48000.0, 1.0);
    auto b = a;

    small->run (a.data(), 5000);
    large->run (b.data(), 5000);
    EXPECT_EQ (a, b);
}

// The mono block path runs the anti-alias filters inside the chain's loop; it must give what
// the up-sampling filter, the chain and the down-sampling filter give run one after the other.
TEST (TubeAmp, OversampledRunGivesWhatTheFiltersAndTheChainGiveOneAfterTheOther)
{
    // inputKind picks the input filter: 1 Clean, 2 Crunch, anything else RudovoDiz.
    struct Case { int factor; double mix; int inputKind; };
    // Factor 11 gives a large odd ratio, and mix 0.5 brings in the dry blend, which must be mixed
    // at the oversampled rate before decimation.
    const Case cases[] { { 4, 1.0, 0 }, { 2, 1.0, 1 }, { 4, 1.0, 2 }, { 11, 1.0, 0 }, { 4, 0.5, 0 } };

    for (const auto& c : cases)
    for (const auto& form : laneForms())
    for (int stages = 1; stages <= TubeAmp::maxPreampStages; ++stages)
        for (const int block : { 1, 2, 3, 7, 64, 300 })
        {
            SCOPED_TRACE ("factor " + std::to_string (c.factor) + ", mix " + std::to_string (c.mix)
                          + ", input kind " + std::to_string (c.inputKind) + ", stages " + std::to_string (stages)
                          + ", block " + std::to_string (block) + ", " + form.name);

            auto makeAmp = [&]
            {
                auto amp = std::make_unique<TubeAmp>();
                form.useIn (*amp);
                amp->setSampleRate (48000);
                amp->setOversamplingFactor (c.factor);
                amp->setNumChannels (1);
                amp->prepareRun (256);
                amp->preampStageCount = stages;
                amp->masterGain = 0.9;
                amp->setMix (c.mix);

                std::unique_ptr<InputFilter> filter;

                if (c.inputKind == 1)
                    filter = std::make_unique<InputFilterClean>();
                else if (c.inputKind == 2)
                    filter = std::make_unique<InputFilterCrunch>();
                else
                    filter = std::make_unique<InputFilterRudovoDiz>();

                filter->rate = amp->rate;
                filter->setValue (0.3);
                amp->exchangeInputFilter (std::move (filter));
                amp->settle();
                return amp;
            };

            auto fused = makeAmp();
            auto apart = makeAmp();
            // Separate pipelines take apart's sections, so the reference filters run the same
            // coefficients as the fused path.
            Dsp::CascadePipeline up, down;
            up.setSections (apart->upFilter);
            down.setSections (apart->downFilter);

            auto x = sine (700, 330.0, 48000.0, 1.5);
            auto expected = x;
            // Sized for a full block after upsampling; the last, shorter block uses only its
            // front.
            std::vector<double> upsampled ((size_t) (block * c.factor)), dry (upsampled.size());

            for (int start = 0; start < (int) x.size(); start += block)
            {
                const int n = std::min (block, (int) x.size() - start);
                const int upCount = n * c.factor;
                up.processHeld (expected.data() + start, n, c.factor, upsampled.data());
                // The dry copy is taken before process overwrites upsampled in place.
                std::copy (upsampled.begin(), upsampled.begin() + upCount, dry.begin());
                apart->process (upsampled.data(), upCount);

                if (c.mix != 1.0)
                    for (int i = 0; i < upCount; ++i)
                        upsampled[(size_t) i] = upsampled[(size_t) i] * c.mix + dry[(size_t) i] * (1.0 - c.mix);

                // Decimation writes the n reference outputs straight back into expected at the
                // block's start.
                down.processDecimating (upsampled.data(), upCount, c.factor, expected.data() + start);
                fused->run (x.data() + start, n);
            }

            // Exact equality: the fused loop must not reorder any arithmetic.
            ASSERT_EQ (x, expected);

            // Both carry on from the same states.
            for (size_t k = 0; k < fused->preampStages.size(); ++k)
                EXPECT_EQ (fused->preampStages[k].lastOutput, apart->preampStages[k].lastOutput);

            EXPECT_EQ (fused->powerStageB.couplingHighPass.y1, apart->powerStageB.couplingHighPass.y1);
            EXPECT_EQ (fused->presenceFilter.y1, apart->presenceFilter.y1);
        }
}

TEST (TubeAmp, RateDependentValuesFollowTheOversampledRate)
{
    TubeAmp amp;
    // Before any setSampleRate the amp runs at 44100.
    EXPECT_EQ (amp.rate, 44100);

    amp.setSampleRate (44100);
    amp.setOversamplingFactor (4);
    EXPECT_EQ (amp.rate, 176400);
    EXPECT_EQ (amp.inputFilter->rate, 176400);

    for (const auto* s : { &amp.preampStages[0], &amp.preampStages[3], &amp.powerStageA, &amp.powerStageB })
        EXPECT_EQ (s->rate, 176400);

    EXPECT_DOUBLE_EQ (amp.preampStages[1].couplingHighPass.a1, FirstOrderFilter::pole (30.0, 176400.0));
    EXPECT_DOUBLE_EQ (amp.preampStages[2].inputLowPass.a1, FirstOrderFilter::pole (1000.0, 176400.0));
    EXPECT_DOUBLE_EQ (amp.powerStageB.couplingHighPass.a1, FirstOrderFilter::pole (10.0, 176400.0));
    EXPECT_DOUBLE_EQ (amp.powerStageA.feedbackLowPass.a1, FirstOrderFilter::pole (338.0, 176400.0));
    EXPECT_DOUBLE_EQ (amp.presenceFilter.a1, FirstOrderFilter::pole (20000.0, 176400.0));
    // The first preamp stage keeps its cathode feedback, while the fourth has it switched off.
    EXPECT_FALSE (amp.preampStages[0].feedbackOff);
    EXPECT_TRUE (amp.preampStages[3].feedbackOff);
}

// The chain runs its stages pipelined, two or four at a time; each sample must still come out
// as the stages run one after the other give it, at every stage count, in pairs and (where the
// processor has AVX or AVX-512) in four lanes, and in blocks shorter than the pipeline, and a stage beyond
// the count must stay untouched.
TEST (TubeAmp, EveryStageCountGivesWhatTheStagesRunOneSampleAtATimeGive)
{
    for (const auto& form : laneForms())
    for (int stages = 1; stages <= TubeAmp::maxPreampStages; ++stages)
        for (const int block : { 1, 2, 5, 67 })
        {
            SCOPED_TRACE ("stages " + std::to_string (stages) + ", block " + std::to_string (block)
                          + ", " + form.name);
            TubeAmp amp;
            form.useIn (amp);
            amp.setSampleRate (48000);
            amp.setOversamplingFactor (4);
            amp.preampStageCount = stages;
            amp.masterGain = 0.9;

            auto makeFilter = [&amp]
            {
                auto f = std::make_unique<InputFilterRudovoDiz>();
                f->rate = amp.rate;
                f->setValue (0.3);
                return f;
            };

            amp.exchangeInputFilter (makeFilter());
            auto filter = makeFilter();
            // These copies are taken before the amp processes anything, so the per-sample
            // reference starts from the same filter and stage states.
            auto preamp = amp.preampStages;
            auto pushSide = amp.powerStageA, pullSide = amp.powerStageB;
            auto presence = amp.presenceFilter;
            auto toneStack = amp.toneStack;
            // A snapshot of the fourth stage, later compared to show a stage beyond the count is
            // left untouched.
            const auto unused = amp.preampStages[3];

            // 192000 is 48000 × 4, the rate the stages were set to, since process runs the chain
            // without the oversampling filters.
            auto x = sine (1000, 330.0, 192000.0, 3.0);
            // Spikes that put the first stage far beyond both ends of its curve.
            x[100] = 1.0e9;
            x[400] = -1.0e12;
            auto expected = x;

            // The chain runs its one-pole high-passes in their high-pass form.
            auto highPass = [] (FirstOrderFilter& f, double v)
            {
                // The run object carries the filter's state in and endRun writes it back, so each
                // call keeps the filter's history across samples.
                auto run = f.beginRun();
                v = run.processHighPass (v);
                f.endRun (run);
                return v;
            };

            for (auto& v : expected)
            {
                // The input filter's high-pass runs after the first stage, not before it.
                v = highPass (filter->highPass, preamp[0].process (v));

                for (int k = 1; k < stages; ++k)
                    v = preamp[(size_t) k].process (v);

                // The tone stack takes half the preamp output and master gain scales its result;
                // presence then adds 1.5 times the high-passed signal.
                const double g = toneStack.process (v * 0.5) * amp.masterGain;
                const double p = g + 1.5 * highPass (presence, g);
                // The two power halves get mirrored inputs with offsets of 27.01 and 27.0; their
                // difference is scaled by 1/468.
                v = (pushSide.process (p - 27.01) - pullSide.process (-27.0 - p)) * (1.0 / 468.0);
            }

            for (size_t start = 0; start < x.size(); start += (size_t) block)
                amp.process (x.data() + start, (int) std::min ((size_t) block, x.size() - start));

            ASSERT_EQ (x, expected);

            // With four stages the fourth is in use, so the untouched check only applies to
            // smaller counts.
            if (stages < 4)
            {
                EXPECT_EQ (amp.preampStages[3].lastOutput, unused.lastOutput);
                EXPECT_EQ (amp.preampStages[3].couplingHighPass.y1, unused.couplingHighPass.y1);
            }
        }
}

TEST (TubeAmp, StageCountZeroAndOneBothRunOnlyTheFirstStageAndTheInputFilter)
{
    auto run = [] (int count)
    {
        TubeAmp amp;
        // A count of 0 is run as a single stage, which the equality below demands.
        amp.preampStageCount = count;
        auto x = sine (2000, 440.0, 44100.0, 0.5);
        amp.process (x.data(), (int) x.size());
        return x;
    };

    const auto zero = run (0);
    EXPECT_EQ (zero, run (1));
    EXPECT_NE (zero, run (2));
}

TEST (TubeAmp, WithoutMasterGainTheBiasedPowerStageSettlesToSilence)
{
    TubeAmp amp;
    amp.setSampleRate (48000);
    amp.setOversamplingFactor (4);
    amp.masterGain = 0.0;
    amp.toneStackOn = false;

    // Three seconds at 192000 give the coupling high-passes time to remove the offset.
    auto x = sine (192000 * 3, 440.0, 192000.0, 0.5);
    amp.process (x.data(), (int) x.size());

    // Each half sits at its biased operating point, far from 0 V before its coupling high-pass;
    // the small difference of the two offsets shows at first and is then removed.
    EXPECT_LT (amp.powerStageA.lastOutput, -100.0);
    EXPECT_LT (amp.powerStageB.lastOutput, -100.0);

    double early = 0.0;

    // 19200 samples are the first 0.1 s, where the slight mismatch between the halves' offsets
    // still shows.
    for (size_t i = 0; i < 19200; ++i)
        early = std::max (early, std::abs (x[i]));

    EXPECT_GT (early, 1.0e-5);
    // By the end the output must be below a thousandth of that early peak.
    EXPECT_LT (std::abs (x.back()), 1.0e-3 * early);
}
