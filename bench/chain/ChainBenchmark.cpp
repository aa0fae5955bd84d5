// Cost of the edition's full chain: noise gate, overdrive, amp, every impulse-response stage
// (the first edition's pre/post-amp EQ active), cabinet, delay and reverb. Counter "realtime" is seconds of
// audio per CPU second.
#include "../support/BenchmarkChain.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    using BenchmarkChain::makeChain;

    // Both channels of the buffer get the same guitar-like tone.
    void fillGuitarLike (juce::AudioBuffer<float>& buffer, double rate, float level, double& phase)
    {
        BenchmarkChain::fillGuitarLike (buffer.getWritePointer (0), buffer.getNumSamples(), rate, level, phase);
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
    }

    void runChain (benchmark::State& state, double rate, int block, int announced)
    {
        auto processor = makeChain (rate, block, announced);

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        double phase = 0.0;

        // A second of input made up front: pausing the timer per block would cost more than a
        // small block's processing.
        const auto sourceBlocks = juce::jmax (1, (int) rate / block);
        juce::AudioBuffer<float> source (2, sourceBlocks * block);
        fillGuitarLike (source, rate, 0.3f, phase);
        int next = 0;

        for (auto _ : state)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, source, c, next * block, block);
            next = (next + 1) % sourceBlocks;
            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.counters["realtime"] = benchmark::Counter ((double) block / rate, benchmark::Counter::kIsIterationInvariantRate);
    }

    void fullChain (benchmark::State& state)
    {
        runChain (state, (double) state.range (0), (int) state.range (1), 0);
    }

    // Silence right after a loud burst: denormals must not slow the tails down.
    void silenceAfterBurst (benchmark::State& state)
    {
        const auto rate = 48000.0;
        const auto block = 256;
        auto processor = makeChain (rate, block);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        double phase = 0.0;
        const bool silent = state.range (0) != 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            fillGuitarLike (buffer, rate, 0.9f, phase);
            processor->processBlock (buffer, midi);
            if (silent)
                buffer.clear();
            else
                fillGuitarLike (buffer, rate, 0.9f, phase);
            state.ResumeTiming();
            processor->processBlock (buffer, midi);
        }

        state.counters["realtime"] = benchmark::Counter ((double) block / rate, benchmark::Counter::kIsIterationInvariantRate);
    }
}

BENCHMARK (fullChain)->ArgsProduct ({ { 44100, 48000, 96000 }, { 32, 64, 256, 1024 } })->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK (silenceAfterBurst)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond)->MinTime (1.0);
