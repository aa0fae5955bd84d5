// Cost of each stage of the first-edition chain alone, on one mono block, as prepared by the
// processor (its amp model, parameters and responses). Counter "realtime" is seconds of audio
// per CPU second.
#include "../support/BenchmarkChain.h"
#include "stages/LofiDelay.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    constexpr double rate = 48000.0;

    // The chain as the full-chain benchmark sets it up.
    std::unique_ptr<TorvoAudioProcessor> makeChain (int block)
    {
        return BenchmarkChain::makeChain (rate, block);
    }

    void fillGuitarLike (float* data, int numSamples, float level, double& phase)
    {
        BenchmarkChain::fillGuitarLike (data, numSamples, rate, level, phase);
    }

    // Runs `process` on a mono block of guitar-like input per iteration.
    template <typename Process>
    void runMono (benchmark::State& state, int block, int channels, Process&& process)
    {
        juce::AudioBuffer<float> buffer (channels, block);
        double phase = 0.0;

        // A second of input made up front: pausing the timer per block would cost more than
        // some stages' processing.
        const auto sourceBlocks = juce::jmax (1, (int) rate / block);
        std::vector<float> source ((size_t) (sourceBlocks * block));
        fillGuitarLike (source.data(), (int) source.size(), 0.3f, phase);
        int next = 0;

        for (auto _ : state)
        {
            for (int c = 0; c < channels; ++c)
                buffer.copyFrom (c, 0, source.data() + next * block, block);
            next = (next + 1) % sourceBlocks;
            process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.counters["realtime"] = benchmark::Counter ((double) block / rate, benchmark::Counter::kIsIterationInvariantRate);
    }

    // The amp graph's stages in creation order, then the pedal graph's.
    const char* const ampStageNames[] { "drive gain", "amp model", "bass band", "middle band", "treble band",
                                        "presence band", "amp response", "pre/post-amp EQ", "cabinet", "output gain" };
    const char* const pedalStageNames[] { "noise gate", "overdrive" };

    void graphStage (benchmark::State& state, bool pedal)
    {
        const auto index = (int) state.range (0);
        const auto block = (int) state.range (1);
        auto chain = makeChain (block);
        const auto& nodes = pedal ? chain->getPedalNodes() : chain->getSoundSettingsNodes();

        if (index >= nodes.size())
        {
            state.SkipWithError ("no such stage");
            return;
        }

        state.SetLabel (pedal ? pedalStageNames[index] : ampStageNames[index]);
        auto* stage = nodes[index]->getProcessor();
        juce::MidiBuffer midi;
        runMono (state, block, 1, [&] (juce::AudioBuffer<float>& buffer) { stage->processBlock (buffer, midi); });
    }

    void ampStage (benchmark::State& state)   { graphStage (state, false); }
    void pedalStage (benchmark::State& state) { graphStage (state, true); }

    void delay (benchmark::State& state)
    {
        const auto block = (int) state.range (0);
        std::atomic<float> time { 0.5f }, feedback { 0.5f }, mix { 0.5f };
        LofiDelay lofiDelay;
        lofiDelay.timeValue = &time;
        lofiDelay.feedbackValue = &feedback;
        lofiDelay.mixValue = &mix;
        lofiDelay.prepare (rate, block);

        // Let JUCE's loader hand the response over.
        juce::AudioBuffer<float> warmUp (1, block);
        for (int i = 0; i < (int) (rate / block); ++i)
        {
            warmUp.clear();
            lofiDelay.process (warmUp);
            if (i % 16 == 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }

        state.SetLabel ("lo-fi delay");
        runMono (state, block, 1, [&] (juce::AudioBuffer<float>& buffer) { lofiDelay.process (buffer); });
    }

    void reverb (benchmark::State& state)
    {
        const auto block = (int) state.range (0);
        juce::Reverb stereoReverb;
        juce::Reverb::Parameters parameters;
        parameters.roomSize = 0.5f;
        parameters.damping = 0.5f;
        parameters.wetLevel = 0.25f;
        parameters.dryLevel = 0.25f;
        parameters.width = 1.0f;
        stereoReverb.setParameters (parameters);
        stereoReverb.setSampleRate (rate);

        state.SetLabel ("reverb");
        runMono (state, block, 2, [&] (juce::AudioBuffer<float>& buffer)
        {
            stereoReverb.setParameters (parameters);
            stereoReverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
        });
    }
}

BENCHMARK (ampStage)->ArgsProduct ({ benchmark::CreateDenseRange (0, 9, 1), { 32, 64, 128, 256, 1024 } })->Unit (benchmark::kMicrosecond)->MinTime (0.5);
BENCHMARK (pedalStage)->ArgsProduct ({ { 0, 1 }, { 32, 256 } })->Unit (benchmark::kMicrosecond)->MinTime (0.5);
BENCHMARK (delay)->Arg (32)->Arg (256)->Unit (benchmark::kMicrosecond)->MinTime (0.5);
BENCHMARK (reverb)->Arg (32)->Arg (256)->Unit (benchmark::kMicrosecond)->MinTime (0.5);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
