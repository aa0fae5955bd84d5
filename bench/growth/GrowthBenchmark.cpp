// How the full chain's cost grows: with the block size, with the rate, with the number of
// instances sharing one core, and with the block size announced to prepareToPlay against the
// one that arrives. The chain is the chain benchmark's (every pedal and effect on). Counters:
// "realtime" is seconds of audio per CPU second for the whole set of instances (one stream's
// audio, all of them working), "realtimePerInstance" the same for one instance's share.
#include "../support/BenchmarkChain.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace
{
    struct Instance
    {
        std::unique_ptr<TorvoAudioProcessor> processor;
        juce::AudioBuffer<float> source;   // a second of its own input
        juce::AudioBuffer<float> buffer;
    };

    // Deleted by JUCE's shutdown, while the message manager still stands.
    struct Chains : juce::DeletedAtShutdown
    {
        Chains() = default;

        std::array<int, 4> key {};   // rate, announced, block, count
        std::vector<Instance> instances;
        int next = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Chains)
    };

    // `count` processors, each with its own input and buffer. Google Benchmark calls a row several
    // times while it finds the number of iterations: the set made for the first call is kept for
    // the next ones of the same row (a row's set is built once, not once per call).
    Chains& chainsFor (double rate, int announced, int block, int count)
    {
        static auto& chains = *new Chains();
        const std::array<int, 4> key { (int) rate, announced, block, count };

        if (chains.key == key && ! chains.instances.empty())
            return chains;

        chains.instances.clear();
        chains.instances.resize ((size_t) count);
        chains.key = key;
        chains.next = 0;
        const auto sourceBlocks = juce::jmax (1, (int) rate / block);

        for (int i = 0; i < count; ++i)
        {
            auto& instance = chains.instances[(size_t) i];
            instance.processor = BenchmarkChain::makeChain (rate, block, announced);
            instance.source.setSize (1, sourceBlocks * block);
            instance.buffer.setSize (2, block);
            double phase = 0.37 * i;   // each instance plays its own part of the tone
            BenchmarkChain::fillGuitarLike (instance.source.getWritePointer (0), instance.source.getNumSamples(),
                                            rate, 0.3f, phase);
        }

        return chains;
    }

    // One block through every instance in turn: a symbol of its own, so a profiler can collect the
    // timed blocks alone (callgrind --toggle-collect=processRound*).
    [[gnu::noinline]] void processRound (Chains& chains, int block, juce::MidiBuffer& midi)
    {
        for (auto& instance : chains.instances)
        {
            for (int c = 0; c < 2; ++c)
                instance.buffer.copyFrom (c, 0, instance.source, 0, chains.next * block, block);
            instance.processor->processBlock (instance.buffer, midi);
            benchmark::DoNotOptimize (instance.buffer.getReadPointer (0));
        }
    }

    // Each iteration runs one block through every instance in turn.
    void runChains (benchmark::State& state, double rate, int announced, int block, int count)
    {
        auto& chains = chainsFor (rate, announced, block, count);
        const auto sourceBlocks = chains.instances.front().source.getNumSamples() / block;
        auto& next = chains.next;
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            processRound (chains, block, midi);
            next = (next + 1) % sourceBlocks;
        }

        const auto seconds = (double) block / rate;
        state.counters["realtime"] = benchmark::Counter (seconds, benchmark::Counter::kIsIterationInvariantRate);
        state.counters["realtimePerInstance"] = benchmark::Counter (seconds * count, benchmark::Counter::kIsIterationInvariantRate);
    }

    void blockSize (benchmark::State& state)
    {
        const auto block = (int) state.range (0);
        runChains (state, 48000.0, block, block, 1);
    }

    void sampleRate (benchmark::State& state)
    {
        runChains (state, (double) state.range (0), 256, 256, 1);
    }

    void instances (benchmark::State& state)
    {
        runChains (state, 48000.0, 256, 256, (int) state.range (0));
    }

    // announced/<prepared block size>/<running block size>
    void announced (benchmark::State& state)
    {
        runChains (state, 48000.0, (int) state.range (0), (int) state.range (1), 1);
    }

    void announcedArguments (benchmark::internal::Benchmark* benchmark)
    {
        for (int running : { 32, 256, 1024 })
        {
            benchmark->Args ({ running, running });
            for (int prepared : { 1024, 4096, 8192 })
                if (prepared > running)
                    benchmark->Args ({ prepared, running });
        }
    }
}

BENCHMARK (blockSize)->RangeMultiplier (2)->Range (1, 4096)->Unit (benchmark::kMicrosecond);
BENCHMARK (sampleRate)->Arg (44100)->Arg (48000)->Arg (88200)->Arg (96000)->Arg (176400)->Arg (192000)->Unit (benchmark::kMicrosecond);
BENCHMARK (instances)->RangeMultiplier (2)->Range (1, 32)->Unit (benchmark::kMicrosecond);
BENCHMARK (announced)->Apply (announcedArguments)->Unit (benchmark::kMicrosecond);
