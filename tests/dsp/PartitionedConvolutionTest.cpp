/*
 * Checks PartitionedConvolution against a plain direct convolution computed in double, over
 * responses from one tap to cabinet length and block sequences that vary, drop to zero or exceed
 * the prepared size, in place or not. Further tests cover passing the signal through with no
 * response, resets asked for directly or through requestReset, the crossfade to a new response and
 * its priming with recent input, the layouts chosen for announced and actual block sizes,
 * rebuilding on prepare at a new rate, and the slot-by-slot multiply-add in
 * PartitionedResponse::sumProducts. Every reference output is built from the normalised response,
 * so the expected and actual levels agree.
 */
#include "dsp/PartitionedConvolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
    // Uniform noise in [-level, level] from a seeded mt19937, so each seed gives the same samples
    // on every run.
    std::vector<float> noise (int length, unsigned seed, float level = 1.0f)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> distribution (-level, level);
        std::vector<float> result ((size_t) length);

        for (auto& sample : result)
            sample = distribution (generator);

        return result;
    }

    // A decaying, coloured response like a short cabinet.
    std::vector<float> decayingResponse (int length, unsigned seed)
    {
        // Multiplying by exp(-4 i / length) leaves the last sample at about e^-4, roughly 1.8 % of
        // the noise level, whatever the length.
        auto response = noise (length, seed);

        for (int i = 0; i < length; ++i)
            response[(size_t) i] *= std::exp (-4.0f * (float) i / (float) length);

        return response;
    }

    // Builds the one-channel loader Response from the samples at the given rate, the form that
    // setImpulseResponse and loadImpulseResponse take.
    ImpulseResponseLoader::Response makeResponse (const std::vector<float>& samples, double rate)
    {
        ImpulseResponseLoader::Response response;
        response.samples.setSize (1, (int) samples.size());
        response.samples.copyFrom (0, 0, samples.data(), (int) samples.size());
        response.sampleRate = rate;
        return response;
    }

    // Direct convolution with the response as the convolution runs it (normalised).
    std::vector<double> directConvolution (const std::vector<float>& input, const std::vector<float>& response)
    {
        // Only the samples buffer is taken from the Response, so the 48000 rate here plays no
        // part.
        auto buffer = makeResponse (response, 48000.0).samples;
        ImpulseResponseLoader::normalise (buffer);
        const auto* h = buffer.getReadPointer (0);
        std::vector<double> output (input.size(), 0.0);

        // An O(N·L) sum in double; k <= n treats the input as zero before sample 0, so the
        // convolution matches only if it adds no latency at all.
        for (size_t n = 0; n < input.size(); ++n)
            for (size_t k = 0; k < response.size() && k <= n; ++k)
                output[n] += (double) h[k] * (double) input[n - k];

        return output;
    }

    double peakOf (const std::vector<double>& signal)
    {
        auto peak = 0.0;

        for (auto sample : signal)
            peak = std::max (peak, std::abs (sample));

        return peak;
    }

    // Runs the input through in blocks taken in turn from `blockSizes`.
    std::vector<float> run (PartitionedConvolution& convolution, const std::vector<float>& input,
                            const std::vector<int>& blockSizes, bool inPlace)
    {
        std::vector<float> output (input.size(), 0.0f);
        size_t next = 0;

        // next counts blocks and picks sizes in turn, so { 32, 1, 17 } gives 32, 1, 17, 32, and so
        // on; a 0 entry calls process with no samples without moving start, and the last count is
        // clipped to the input that remains.
        for (size_t start = 0; start < input.size(); ++next)
        {
            const auto count = std::min ((size_t) blockSizes[next % blockSizes.size()], input.size() - start);

            if (inPlace)
            {
                // In place, the input is first copied into the output buffer so process reads and
                // writes through the same pointer.
                std::copy (input.begin() + (long) start, input.begin() + (long) (start + count), output.begin() + (long) start);
                convolution.process (output.data() + start, output.data() + start, (int) count);
            }
            else
            {
                convolution.process (input.data() + start, output.data() + start, (int) count);
            }

            start += count;
        }

        return output;
    }

    // One scenario: the response length, the block size given to prepare, the sizes fed to process
    // in turn, and whether input and output share memory.
    struct Case
    {
        const char* name;
        int responseLength;
        int preparedBlock;
        std::vector<int> blocks;
        bool inPlace;
    };

    class ConvolutionCases : public ::testing::TestWithParam<Case> {};
}

TEST_P (ConvolutionCases, MatchesDirectConvolutionWithoutLatency)
{
    const auto& c = GetParam();
    // Seed 3 fixes the response, so the expected output below is the same on every run.
    const auto response = decayingResponse (c.responseLength, 3u);
    // At least 6000 samples and at least three response lengths, so the whole response is heard at
    // full length after it fills.
    const auto input = noise (std::max (6000, 3 * c.responseLength), 11u, 0.5f);

    PartitionedConvolution convolution;
    ASSERT_TRUE (convolution.setImpulseResponse (makeResponse (response, 48000.0)));
    convolution.prepare (48000.0, c.preparedBlock);

    const auto output = run (convolution, input, c.blocks, c.inPlace);
    const auto expected = directConvolution (input, response);
    const auto peak = peakOf (expected);

    // The tolerance is 1e-5 of the largest expected magnitude, so the check is the same for loud
    // and quiet responses.
    for (size_t n = 0; n < input.size(); ++n)
        ASSERT_NEAR (output[n], expected[n], 1.0e-5 * peak) << c.name << ", sample " << n;
}

// Lengths 15, 16 and 17 with blocks of 16 put the response just under, exactly at and one sample
// past one partition; announced sizes of 4096 and 8192 with much smaller blocks check that the
// prepared size is only an upper bound.
INSTANTIATE_TEST_SUITE_P (Blocks, ConvolutionCases, ::testing::Values (
    Case { "one tap", 1, 256, { 256 }, false },
    Case { "shorter than a partition", 15, 32, { 32 }, false },
    Case { "one partition exactly", 16, 16, { 16 }, true },
    Case { "one partition and a sample", 17, 16, { 16 }, false },
    Case { "cabinet length, block 256", 24000, 256, { 256 }, true },
    Case { "cabinet length, block 32", 24000, 32, { 32 }, false },
    Case { "cabinet length, blocks below 32", 24000, 32, { 32, 1, 17, 32, 5, 31, 32 }, true },
    Case { "cabinet length, blocks larger than prepared", 24000, 64, { 64, 1000, 3, 64, 300 }, false },
    Case { "changing blocks up to the prepared size", 2400, 256, { 256, 1, 17, 128, 255, 3, 64 }, true },
    Case { "single samples", 960, 64, { 1 }, false },
    Case { "blocks larger than prepared", 960, 64, { 200, 64, 1000, 7 }, true },
    Case { "empty blocks between", 480, 32, { 0, 32, 0, 5 }, false },
    Case { "cabinet length, announced 4096, blocks 32", 24000, 4096, { 32 }, true },
    Case { "cabinet length, announced 8192, blocks 256 split", 24000, 8192, { 256, 100, 156, 256 }, false }),
    [] (const auto& info) { auto name = juce::String (info.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789 ");
                            // Test names may hold only letters, digits and underscores, so the
                            // case name keeps lowercase letters, digits and spaces, and spaces
                            // become underscores, e.g. one tap becomes one_tap.
                            return name.replaceCharacter (' ', '_').toStdString(); });

TEST (PartitionedConvolution, PassesTheSignalUnchangedWithoutAResponse)
{
    PartitionedConvolution convolution;
    convolution.prepare (48000.0, 64);
    const auto input = noise (500, 5u);
    // With no response the output must equal the input exactly, also across the alternating 64 and
    // 13 sample blocks and the clipped last block.
    const auto output = run (convolution, input, { 64, 13 }, false);
    EXPECT_EQ (output, input);

    ImpulseResponseLoader::Response empty;
    // An empty Response is refused, and the signal keeps passing unchanged, in place as well.
    EXPECT_FALSE (convolution.loadImpulseResponse (empty));
    EXPECT_EQ (run (convolution, input, { 64 }, true), input);
}

TEST (PartitionedConvolution, ResetClearsEveryPartitionOfTheState)
{
    const auto response = decayingResponse (3000, 9u);
    PartitionedConvolution convolution;
    convolution.setImpulseResponse (makeResponse (response, 48000.0));
    convolution.prepare (48000.0, 128);

    // Stop in the middle of a partition, with the delay line full.
    run (convolution, noise (5000, 4u), { 100 }, false);
    // Without clearing the input history and every partition's pending output, leftovers of the
    // noise would add to the impulse's output below.
    convolution.reset();

    std::vector<float> impulse (4000, 0.0f);
    impulse[0] = 1.0f;
    // A unit impulse gives the normalised response itself, compared sample by sample.
    const auto output = run (convolution, impulse, { 128 }, false);
    const auto expected = directConvolution (impulse, response);

    for (size_t n = 0; n < impulse.size(); ++n)
        ASSERT_NEAR (output[n], expected[n], 1.0e-6) << n;

    // A reset asked for from another thread happens before the next block.
    run (convolution, noise (700, 8u), { 128 }, false);
    // requestReset only asks; the next process call must carry it out before producing output, so
    // the result equals the freshly reset run exactly.
    convolution.requestReset();
    EXPECT_EQ (run (convolution, impulse, { 128 }, false), output);
}

TEST (PartitionedConvolution, CrossFadesToANewResponseOver50Milliseconds)
{
    constexpr double rate = 48000.0;
    const auto first = decayingResponse (500, 1u);
    const auto second = decayingResponse (700, 2u);
    const auto input = noise (20000, 6u, 0.5f);

    PartitionedConvolution convolution;
    convolution.setImpulseResponse (makeResponse (first, rate));
    // The first response is set before prepare, so it is heard from sample 0 and the output before
    // the hand-over matches it alone.
    convolution.prepare (rate, 64);

    std::vector<float> output (input.size());
    // 6400 is a multiple of 64, so the single long call ends on a block boundary before the
    // hand-over.
    const int swapAt = 6400;
    convolution.process (input.data(), output.data(), swapAt);

    // Handed over from "another thread" while the audio keeps running.
    convolution.loadImpulseResponse (makeResponse (second, rate));
    // The new length is reported right after loadImpulseResponse, before any further process call.
    EXPECT_EQ (convolution.getResponseLength(), 700);

    for (int start = swapAt; start < (int) input.size(); start += 64)
        convolution.process (input.data() + start, output.data() + start, std::min (64, (int) input.size() - start));

    const auto withFirst = directConvolution (input, first);
    const auto withSecond = directConvolution (input, second);
    // The fade length in whole samples, from the class's crossfadeSeconds.
    const auto fade = (int) (rate * PartitionedConvolution::crossfadeSeconds);
    const auto peak = peakOf (withFirst);

    // Before the hand-over: the first response alone.
    for (int n = 0; n < swapAt; ++n)
        ASSERT_NEAR (output[(size_t) n], withFirst[(size_t) n], 1.0e-5 * peak) << n;

    // Once the fade and the new response's length have passed: the second response alone.
    for (int n = swapAt + fade + (int) second.size(); n < (int) input.size(); ++n)
        ASSERT_NEAR (output[(size_t) n], withSecond[(size_t) n], 1.0e-5 * peak) << n;

    // Halfway through the fade both responses are heard.
    const auto middle = swapAt + fade / 2;
    // Absolute differences summed over 64 samples around the fade's midpoint; each must exceed 1 %
    // of the first response's peak, so the output there follows neither response alone.
    auto distanceFirst = 0.0, distanceSecond = 0.0;

    for (int n = middle - 32; n < middle + 32; ++n)
    {
        distanceFirst += std::abs (output[(size_t) n] - withFirst[(size_t) n]);
        distanceSecond += std::abs (output[(size_t) n] - withSecond[(size_t) n]);
    }

    EXPECT_GT (distanceFirst, 0.01 * peak);
    EXPECT_GT (distanceSecond, 0.01 * peak);
}

TEST (PartitionedConvolution, ANewResponseStartsPrimedWithTheRecentInput)
{
    // A new response is primed over a few blocks while the old one plays on; from the block its
    // fade starts, through the whole fade, the output is the linear mix of both responses run on
    // all the input, as if the new one had always run: a longer or a shorter one, a second
    // hand-over right after the first, one that takes the place of one still priming, and a reset
    // asked for with the hand-over (which the hand-over takes).
    constexpr double rate = 48000.0;
    constexpr int block = 64;
    const auto input = noise (24000, 7u, 0.5f);
    // The fade in whole samples, used for the weights below.
    const auto fade = (int) std::floor (rate * PartitionedConvolution::crossfadeSeconds);

    // Responses are loaded in turn from swapAt on; resetWithIt adds a requestReset to each load,
    // and whilePriming loads the third response one block after the second, before the second can
    // start its fade; 60000 taps exceeds the whole 24000-sample input.
    const struct { std::vector<int> lengths; bool resetWithIt, whilePriming; } cases[] = {
        { { 500, 1500 }, false, false }, { { 1500, 300 }, false, false }, { { 300, 900, 2000 }, false, false },
        { { 700, 1100 }, true, false }, { { 700, 3000, 1100 }, false, true },
        { { 500, 60000 }, false, false },   // longer than the second the one before kept
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.lengths[1]) + " after " + juce::String (c.lengths[0]) + (c.resetWithIt ? " with a reset" : "")
                      + (c.whilePriming ? " replaced while priming" : ""));
        std::vector<std::vector<float>> responses;

        for (size_t i = 0; i < c.lengths.size(); ++i)
            responses.push_back (decayingResponse (c.lengths[i], 1u + (unsigned) i));

        PartitionedConvolution convolution;
        convolution.setImpulseResponse (makeResponse (responses[0], rate));
        convolution.prepare (rate, block);

        std::vector<float> output (input.size());
        const int swapAt = 4096;
        std::vector<int> swaps;

        for (int start = 0, next = 1; start < (int) input.size(); start += block)
        {
            // Without whilePriming a load waits until isChanging says the previous hand-over is
            // done; with it, loads fall on consecutive blocks from swapAt, e.g. at 4096 and 4160.
            const auto due = c.whilePriming ? start == swapAt + (next - 1) * block : ! convolution.isChanging();

            if (next < (int) responses.size() && start >= swapAt && due)
            {
                convolution.loadImpulseResponse (makeResponse (responses[(size_t) next], rate));

                // The expected mix below still holds the old response's full output, so this reset
                // must not clear the state the fade needs.
                if (c.resetWithIt)
                    convolution.requestReset();

                swaps.push_back (start);
                ++next;
            }

            convolution.process (input.data() + start, output.data() + start, std::min (block, (int) input.size() - start));
        }

        // The one replaced while priming is never heard.
        if (c.whilePriming)
        {
            // Dropping the replaced response and its load time leaves responses[s] and responses[s
            // + 1] as the pair that the fade at swaps[s] runs between.
            responses.erase (responses.begin() + 1);
            swaps.erase (swaps.begin());
        }

        std::vector<std::vector<double>> direct;

        for (const auto& response : responses)
            direct.push_back (directConvolution (input, response));

        // Every tolerance in this case scales with the first response's peak.
        const auto peak = peakOf (direct[0]);

        for (size_t s = 0; s < swaps.size(); ++s)
        {
            const auto& before = direct[s];
            const auto& after = direct[s + 1];
            // Each hand-over is checked only up to the next one, or to the end of the input.
            const auto end = s + 1 < swaps.size() ? swaps[s + 1] : (int) input.size();

            // The block the fade starts with: the old response alone before it.
            const auto matchesFrom = [&] (int fadeStart)
            {
                for (int n = swaps[s]; n < end; ++n)
                {
                    const auto intoFade = n - fadeStart;
                    // The old weight falls linearly from (fade - 1) / fade to 0 over fade samples
                    // from fadeStart; with a fade of 4 samples it would run 3/4, 2/4, 1/4, then 0.
                    const auto oldWeight = intoFade < 0 ? 1.0 : intoFade < fade ? (double) (fade - 1 - intoFade) / fade : 0.0;
                    const auto expected = after[(size_t) n] * (1.0 - oldWeight) + before[(size_t) n] * oldWeight;

                    // 1e-4 of the peak allows for float rounding in the mix; any sample beyond it
                    // rules out this fadeStart.
                    if (std::abs (output[(size_t) n] - expected) > 1.0e-4 * peak)
                        return false;
                }

                return true;
            };

            // Priming runs primingShare blocks of input per block: the fade follows within the
            // response's length over (primingShare - 1) blocks per block.
            const auto length = (int) responses[s + 1].size();
            // The latest fade start allowed: the response length at (primingShare - 1) samples per
            // sample played, plus one block; with a primingShare of 3 and 1500 taps this would be
            // swaps[s] + 750 + 64.
            const auto latest = swaps[s] + length / (PartitionedConvolution::primingShare - 1) + block;
            auto fadeStart = swaps[s];

            // Tries each block boundary from the hand-over on; the first where the whole stretch
            // matches the mix is taken as the fade start.
            while (fadeStart <= latest && ! matchesFrom (fadeStart))
                fadeStart += block;

            EXPECT_LE (fadeStart, latest) << "no fade start matches after the hand-over at " << swaps[s];
        }
    }
}

TEST (PartitionedConvolution, AfterSilenceANewResponseFadesInWithTheHandOver)
{
    // Nothing but silence kept (from the start, or for longer than the new response): there is
    // nothing to prime, and the fade starts with the block of the hand-over.
    constexpr double rate = 48000.0;
    constexpr int block = 64, swapAt = 6400;
    const auto first = decayingResponse (500, 1u), second = decayingResponse (1500, 2u);
    const auto fade = (int) std::floor (rate * PartitionedConvolution::crossfadeSeconds);

    // 0 gives silence from the start; swapAt - 1600 leaves 1600 silent samples before the
    // hand-over, more than the 1500-tap new response.
    for (const auto soundUntil : { 0, swapAt - 1600 })
    {
        SCOPED_TRACE ("sound until " + juce::String (soundUntil));
        auto input = noise (12032, 7u, 0.5f);
        // Zeroes the input from soundUntil up to the hand-over, so only silence precedes it for
        // the length that matters.
        std::fill (input.begin() + soundUntil, input.begin() + swapAt, 0.0f);

        PartitionedConvolution convolution;
        convolution.setImpulseResponse (makeResponse (first, rate));
        convolution.prepare (rate, block);
        std::vector<float> output (input.size());

        for (int start = 0; start < (int) input.size(); start += block)
        {
            if (start == swapAt)
                convolution.loadImpulseResponse (makeResponse (second, rate));

            convolution.process (input.data() + start, output.data() + start, block);
        }

        const auto before = directConvolution (input, first), after = directConvolution (input, second);
        const auto peak = peakOf (after);

        for (int n = swapAt; n < (int) input.size(); ++n)
        {
            // Here the fade must start exactly at swapAt, with no search; after the fade only the
            // new response remains.
            const auto oldWeight = n - swapAt < fade ? (double) (fade - 1 - (n - swapAt)) / fade : 0.0;
            ASSERT_NEAR (output[(size_t) n], after[(size_t) n] * (1.0 - oldWeight) + before[(size_t) n] * oldWeight, 1.0e-4 * peak) << n;
        }
    }
}

TEST (PartitionedConvolution, RunsTheLayoutOfTheBlocksThatCome)
{
    // Announced 4096: shorter blocks move to their own layout and back, without a step in the output.
    constexpr int announced = 4096, length = 2400;
    const auto response = decayingResponse (length, 14u);
    // Each phase runs settle samples, and the layout checks at its end expect the switch to the
    // phase's block size to have finished by then.
    const auto window = PartitionedResponseSet::windowSamples;
    const auto settle = 3 * window + length + announced;

    struct Phase { std::vector<int> blocks; int expectedBlock; };
    // Each phase's block sequence and the block size whose layout should be running at its end: {
    // 256, 200, 56 } expects 256, the largest, and { 4096, 1000 } the announced 4096.
    const Phase phases[] { { { 32 }, 32 }, { { 256, 200, 56 }, 256 }, { { 4096, 1000 }, announced }, { { 16 }, 16 } };

    std::vector<float> input;
    std::vector<int> phaseStarts;

    for (size_t i = 0; i < std::size (phases); ++i)
    {
        phaseStarts.push_back ((int) input.size());
        const auto more = noise (settle, 20u + (unsigned) i, 0.5f);
        input.insert (input.end(), more.begin(), more.end());
    }

    PartitionedConvolution convolution;
    ASSERT_TRUE (convolution.setImpulseResponse (makeResponse (response, 48000.0)));
    convolution.prepare (48000.0, announced);
    // Right after prepare the head partition is the one chosen for the announced block.
    EXPECT_EQ (convolution.getRunningLayout().head, PartitionedConvolution::choosePartitions (announced, length).head);

    std::vector<float> output;

    for (size_t i = 0; i < std::size (phases); ++i)
    {
        const std::vector<float> part (input.begin() + phaseStarts[i], input.begin() + phaseStarts[i] + settle);
        // Even phases run in place, odd ones not; each slice continues the same signal, so the
        // joined output is compared with one direct convolution over all of input, and any step at
        // a layout change shows up as a mismatch.
        const auto out = run (convolution, part, phases[i].blocks, i % 2 == 0);
        output.insert (output.end(), out.begin(), out.end());

        // Head and tails at the end of each phase must equal what choosePartitions gives for that
        // phase's expected block.
        const auto expected = PartitionedConvolution::choosePartitions (phases[i].expectedBlock, length);
        EXPECT_EQ (convolution.getRunningLayout().head, expected.head) << "phase " << i;
        EXPECT_EQ (convolution.getRunningLayout().tails, expected.tails) << "phase " << i;
    }

    const auto expected = directConvolution (input, response);
    const auto peak = peakOf (expected);

    for (size_t n = 0; n < input.size(); ++n)
        ASSERT_NEAR (output[n], expected[n], 1.0e-5 * peak) << "sample " << n;
}

TEST (PartitionedConvolution, LayoutsCoverEveryBlockUpToTheAnnouncedOne)
{
    // Pairs of largest block and response length, from the 1 and 1 minimum up to an announced 8192
    // with a short 960-tap response.
    for (auto [largest, length] : { std::pair { 1, 1 }, { 32, 24000 }, { 480, 2400 }, { 8192, 24000 }, { 8192, 960 } })
    {
        const auto choices = PartitionedConvolution::chooseLayouts (largest, length);
        ASSERT_FALSE (choices.empty());
        // The list ends with the announced block itself.
        EXPECT_EQ (choices.back().blockSize, largest) << largest << " " << length;

        for (size_t i = 0; i < choices.size(); ++i)
        {
            const auto& layout = choices[i].layout;
            // Each listed layout is exactly what choosePartitions picks for its block size alone.
            const auto own = PartitionedConvolution::choosePartitions (choices[i].blockSize, length);
            EXPECT_EQ (layout.head, own.head);
            EXPECT_EQ (layout.tails, own.tails);

            if (i > 0)
            {
                EXPECT_GT (choices[i].blockSize, choices[i - 1].blockSize);
                // Block sizes rise strictly, and neighbouring entries differ in layout, so the
                // same layout never appears twice in a row.
                EXPECT_FALSE (layout.head == choices[i - 1].layout.head && layout.tails == choices[i - 1].layout.tails);
            }
        }
    }
}

TEST (PartitionedConvolution, PrepareRebuildsTheLoadedResponseForTheNewRate)
{
    // A response at 96 kHz, played at 48 kHz and then at 96 kHz.
    const auto response = decayingResponse (960, 12u);
    PartitionedConvolution convolution;
    convolution.loadImpulseResponse (makeResponse (response, 96000.0));
    EXPECT_EQ (convolution.getResponseLength(), 0) << "nothing handed over before prepare";

    convolution.prepare (48000.0, 64);
    // The length follows the ratio of rates: 960 samples at 96 kHz give 480 at 48 kHz, and 960
    // again once prepared at 96 kHz.
    EXPECT_EQ (convolution.getResponseLength(), 480);

    convolution.prepare (96000.0, 64);
    EXPECT_EQ (convolution.getResponseLength(), 960);

    std::vector<float> impulse (1200, 0.0f);
    impulse[0] = 1.0f;
    const auto output = run (convolution, impulse, { 64 }, true);

    // The response as prepared for 96 kHz (by way of 48 kHz, with its level there).
    const auto expected = ImpulseResponseLoader::prepareForRate (makeResponse (response, 96000.0), 96000.0);
    ASSERT_EQ (expected.getNumSamples(), 960);

    for (size_t n = 0; n < impulse.size(); ++n)
        ASSERT_NEAR (output[n], n < 960 ? expected.getSample (0, (int) n) : 0.0f, 1.0e-6) << n;
}

TEST (PartitionedConvolution, PartitionSizeFollowsBlockAndLength)
{
    // Never below the block (rounded up to a power of two) and never below 16.
    for (auto [block, length] : { std::pair { 1, 1 }, { 32, 24000 }, { 256, 480 }, { 100, 5 }, { 4096, 48000 } })
    {
        const auto size = PartitionedConvolution::choosePartitionSize (block, length);
        EXPECT_TRUE (juce::isPowerOfTwo (size)) << block << " " << length;
        EXPECT_GE (size, std::max (16, juce::nextPowerOfTwo (block))) << block << " " << length;
        // It is also at most eight times that floor: a block of 100 rounds up to 128, so the size
        // lies between 128 and 1024.
        EXPECT_LE (size, std::max (16, juce::nextPowerOfTwo (block)) * 8) << block << " " << length;
    }

    // Long responses in short blocks run their later parts in longer partitions, each tail at least
    // twice the partition before it; short responses stay uniform.
    for (auto [block, length] : { std::pair { 32, 24000 }, { 32, 48000 }, { 256, 48000 } })
    {
        // Blocks of 32 over 24000 or 48000 taps, and blocks of 256 over 48000, must all use tail
        // partitions.
        const auto layout = PartitionedConvolution::choosePartitions (block, length);
        ASSERT_FALSE (layout.tails.empty()) << block << " " << length;
        auto previous = layout.head;

        for (auto size : layout.tails)
        {
            EXPECT_TRUE (juce::isPowerOfTwo (size));
            EXPECT_GE (size, 2 * previous);
            // Each tail is shorter than half the response length.
            EXPECT_LT (2 * size, length);
            previous = size;
        }
    }

    // 480 taps in blocks of 256 need no tail partitions.
    EXPECT_TRUE (PartitionedConvolution::choosePartitions (256, 480).tails.empty());
}

TEST (PartitionedConvolution, SumsOfProductsEqualOneMultiplyAddPerProduct)
{
    // Against one multiply-add per product in order, bit for bit, whatever the lane width the
    // processor runs: slot 0 holds DC and Nyquist, which multiply as two real values.
    struct SumCase { int numSlots, count; bool start, partial, inPlace; };

    for (const auto& c : { SumCase { 16, 0, true, false, true }, SumCase { 16, 1, false, true, false },
                           SumCase { 32, 7, false, true, false }, SumCase { 64, 3, true, true, true },
                           SumCase { 256, 15, true, false, false }, SumCase { 512, 2, false, false, false } })
    {
        // A spectrum of numSlots slots is stored split: real parts in the first numSlots floats
        // and imaginary parts in the next numSlots, with Nyquist in the imaginary place of slot 0.
        const auto size = (size_t) (2 * c.numSlots);
        // One noise block supplies 2 · count + 3 spectra: count pairs of input and response, the
        // start values, and the last pair.
        const auto spectra = noise ((int) size * (2 * c.count + 3), (unsigned) (c.numSlots + c.count), 1.0f);
        const auto spectrum = [&] (int index) { return spectra.data() + (size_t) index * size; };

        std::vector<const float*> x, h;
        for (int p = 0; p < c.count; ++p)
        {
            x.push_back (spectrum (2 * p));
            h.push_back (spectrum (2 * p + 1));
        }

        std::vector<float> start (spectrum (2 * c.count), spectrum (2 * c.count) + size);
        std::vector<float> expected (size), expectedPartial (size), dest (size, 0.0f), partial (size, 0.0f);
        // The reference adds products in order; slot 0 multiplies DC by DC and Nyquist by Nyquist
        // as real numbers, and every other slot forms (a + bi)(c + di) = (ac - bd) + (ad + bc)i.
        const auto multiplyAdd = [&] (std::vector<float>& sum, const float* xs, const float* hs)
        {
            const auto n = c.numSlots;
            for (int k = 0; k < n; ++k)
            {
                sum[(size_t) k] += k == 0 ? xs[0] * hs[0] : xs[k] * hs[k] - xs[n + k] * hs[n + k];
                sum[(size_t) (n + k)] += k == 0 ? xs[n] * hs[n] : xs[k] * hs[n + k] + xs[n + k] * hs[k];
            }
        };

        std::vector<float> sum (size, 0.0f);
        // With start the sum begins from those values, otherwise from zero.
        if (c.start)
            sum = start;
        for (int p = 0; p < c.count; ++p)
            multiplyAdd (sum, x[(size_t) p], h[(size_t) p]);
        // partial should hold the sum before the last pair, and dest the sum including it.
        expectedPartial = sum;
        multiplyAdd (sum, spectrum (2 * c.count + 1), spectrum (2 * c.count + 2));
        expected = sum;

        // In place, the result is written over the start spectrum it reads.
        auto* target = c.inPlace ? start.data() : dest.data();
        PartitionedResponse::ProductSum products;
        products.x = x.data();
        products.h = h.data();
        products.count = c.count;
        // A null start means summing from zero; a null partial means no sum before the last pair
        // is written.
        products.start = c.start ? start.data() : nullptr;
        products.partial = c.partial ? partial.data() : nullptr;
        products.xLast = spectrum (2 * c.count + 1);
        products.hLast = spectrum (2 * c.count + 2);
        products.dest = target;
        products.numSlots = c.numSlots;
        PartitionedResponse::sumProducts (products);

        for (size_t i = 0; i < size; ++i)
        {
            // Exact equality: sumProducts must round exactly like this serial chain of float
            // multiply-adds.
            ASSERT_EQ (target[i], expected[i]) << c.numSlots << " slots, " << c.count << " products, value " << i;
            if (c.partial)
                ASSERT_EQ (partial[i], expectedPartial[i]) << c.numSlots << " slots, partial value " << i;
        }
    }
}
