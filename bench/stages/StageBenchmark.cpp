// Cost of each stage of the edition's chain alone, on one mono block, as prepared by the
// processor (its amp model, parameters and responses). Counter "realtime" is seconds of audio
// per CPU second.
#include "../support/BenchmarkChain.h"
#include "dsp/PartitionedConvolution.h"
#include "models/LofiDelay.h"
#include "models/StereoReverb.h"
#include "stages/AmpIr.h"
#include "stages/AmpProcessor.h"
#include "stages/CabSimIr.h"
#include "stages/EQWithIR.h"
#include "stages/EffectsNGProcessor.h"
#include "stages/EffectsODProcessor.h"
#include "stages/GainProcessor.h"
#include "stages/QX800PreAndPostAmpEq.h"
#include "../../tests/support/TestParameters.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // This is the rate for the reverb and convolution benchmarks, for runMono when no rate is
    // passed, and for benchResponse's responses.
    constexpr double defaultRate = 48000.0;

    // Runs `process` on a mono block of guitar-like input per iteration.
    template <typename Process>
    void runMono (benchmark::State& state, int block, int channels, Process&& process, double rate = defaultRate)
    {
        // Every channel gets the same mono input; only the reverb asks for two.
        juce::AudioBuffer<float> buffer (channels, block);
        double phase = 0.0;

        // A second of input made up front: pausing the timer per block would cost more than
        // some stages' processing.
        const auto sourceBlocks = juce::jmax (1, (int) rate / block);
        // (int) rate is divided by block in integers: 48000 Hz in 256-sample blocks gives 187
        // blocks, or 47872 samples. jmax keeps one block when block exceeds the rate.
        std::vector<float> source ((size_t) (sourceBlocks * block));
        // Level 0.3 from phase 0, so every row with the same rate and block gets the same input.
        BenchmarkChain::fillGuitarLike (source.data(), (int) source.size(), rate, 0.3f, phase);
        int next = 0;

        for (auto _ : state)
        {
            for (int c = 0; c < channels; ++c)
                buffer.copyFrom (c, 0, source.data() + next * block, block);
            // The source is played in a loop, so a stage never sees a block of silence past its
            // end.
            next = (next + 1) % sourceBlocks;
            process (buffer);
            // This stops the compiler from dropping processing whose output is never read.
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        // The value is multiplied by the iteration count and divided by the time taken. For
        // example, 256 samples at 48000 Hz is 5.33 ms of audio; at 53 µs per block that reads
        // about 100.
        state.counters["realtime"] = benchmark::Counter ((double) block / rate, benchmark::Counter::kIsIterationInvariantRate);
    }

    // What a stage of either graph is; a tone band by the knob it reads.
    std::string stageLabel (TorvoAudioProcessor& chain, juce::AudioProcessor* stage, bool first)
    {
        // A tone band is named by the parameter whose raw value in the value tree is the same
        // object as the band's source. The ID "trebble" is labelled "treble".
        if (auto* band = dynamic_cast<EQWithIR*> (stage))
        {
            // Only parameters with an ID can match.
            for (auto* parameter : chain.getParameters())
                if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                    if (chain.getValueTreeState().getRawParameterValue (withId->paramID) == band->parameterValue.getSource())
                        return (withId->paramID == "trebble" ? juce::String ("treble") : withId->paramID).toStdString() + " band";

            // This is reached when no parameter's raw value is the band's source.
            return "tone band";
        }

        if (dynamic_cast<AmpProcessor*> (stage) != nullptr)          return "amp model";
        if (dynamic_cast<AmpIr*> (stage) != nullptr)                 return "amp response";
        if (dynamic_cast<CabSimIr*> (stage) != nullptr)              return "cabinet";
        if (dynamic_cast<QX800PreAndPostAmpEq*> (stage) != nullptr)  return "pre/post-amp EQ";
        if (dynamic_cast<EffectsNGProcessor*> (stage) != nullptr)    return "noise gate";
        if (dynamic_cast<EffectsODProcessor*> (stage) != nullptr)    return "overdrive";
        // Gain is told apart by position: node 0 is labelled drive gain, and any other is labelled
        // output gain.
        if (dynamic_cast<GainProcessor*> (stage) != nullptr)         return first ? "drive gain" : "output gain";

        // Any other stage keeps the processor's own name.
        return stage->getName().toStdString();
    }

    // The arguments are node index, block size and rate. pedal picks the pedal graph's nodes
    // instead of the sound-settings graph's.
    void graphStage (benchmark::State& state, bool pedal)
    {
        const auto index = (int) state.range (0);
        const auto block = (int) state.range (1);
        const auto rate = (double) state.range (2);
        auto chain = BenchmarkChain::makeChain (rate, block);
        // This is a reference into the chain, so the chain must outlive every use of nodes and
        // stage.
        const auto& nodes = pedal ? chain->getPedalNodes() : chain->getSoundSettingsNodes();

        // Registration asks for indices 0 to 9 in the amp graph and 0 to 1 in the pedal graph. An
        // index past the graph's end is reported as an error row instead of being read out of
        // range.
        if (index >= nodes.size())
        {
            state.SkipWithError ("no such stage");
            return;
        }

        // The stage is run on its own, outside the graph, on a mono block.
        auto* stage = nodes[index]->getProcessor();
        state.SetLabel (stageLabel (*chain, stage, index == 0));
        juce::MidiBuffer midi;
        runMono (state, block, 1, [&] (juce::AudioBuffer<float>& buffer) { stage->processBlock (buffer, midi); }, rate);
    }

    void ampStage (benchmark::State& state)   { graphStage (state, false); }
    void pedalStage (benchmark::State& state) { graphStage (state, true); }

    void delay (benchmark::State& state)
    {
        const auto block = (int) state.range (0);
        const auto rate = (double) state.range (1);
        // These are declared before lofiDelay, so they are destroyed after it.
        std::atomic<float> time { 0.5f }, feedback { 0.5f }, mix { 0.5f };
        LofiDelay lofiDelay;
        lofiDelay.timeValue = TestParameters::knob (time);
        lofiDelay.feedbackValue = TestParameters::knob (feedback);
        lofiDelay.mixValue = TestParameters::knob (mix);
        lofiDelay.prepare (rate, block);

        // Let JUCE's loader hand the response over.
        juce::AudioBuffer<float> warmUp (1, block);
        // This runs about a second of silent blocks. It pumps the message loop for 2 ms every 16th
        // block: at 48000 Hz in 256-sample blocks that is 187 blocks and 12 pumps.
        for (int i = 0; i < (int) (rate / block); ++i)
        {
            warmUp.clear();
            lofiDelay.process (warmUp);
            if (i % 16 == 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }

        state.SetLabel ("lo-fi delay");
        runMono (state, block, 1, [&] (juce::AudioBuffer<float>& buffer) { lofiDelay.process (buffer); }, rate);
    }

    // Only the block size varies; the rate is always defaultRate.
    void reverb (benchmark::State& state)
    {
        const auto block = (int) state.range (0);
        StereoReverb stereoReverb;
        StereoReverb::Parameters parameters;
        parameters.roomSize = 0.5f;
        parameters.damping = 0.5f;
        parameters.wetLevel = 0.25f;
        parameters.dryLevel = 0.25f;
        parameters.width = 1.0f;
        stereoReverb.setParameters (parameters);
        stereoReverb.setSampleRate (defaultRate);

        state.SetLabel ("reverb");
        runMono (state, block, 2, [&] (juce::AudioBuffer<float>& buffer)
        {
            // Parameters are set again on every block, so their cost is part of the timed figure.
            stereoReverb.setParameters (parameters);
            stereoReverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
        });
    }

    // One convolution alone, on a decaying noise response of `length` samples at 48000 Hz:
    // juce::dsp::Convolution (uniform, zero latency) against the partitioned convolution.
    ImpulseResponseLoader::Response benchResponse (int length)
    {
        // This is noise under an exp(-6 i / length) envelope, which ends near 0.0025 of full
        // scale. Seed 1 gives every row the same response.
        ImpulseResponseLoader::Response response;
        response.samples.setSize (1, length);
        juce::Random random (1);

        for (int i = 0; i < length; ++i)
            response.samples.setSample (0, i, (random.nextFloat() - 0.5f) * std::exp (-6.0f * (float) i / (float) length));

        response.sampleRate = defaultRate;
        return response;
    }

    void juceConvolution (benchmark::State& state)
    {
        const auto length = (int) state.range (0);
        const auto block = (int) state.range (1);
        auto response = benchResponse (length);
        juce::dsp::Convolution convolution;
        convolution.prepare ({ defaultRate, (juce::uint32) block, 1 });
        // Trim::no keeps the full length, which the warm-up loop compares against
        // getCurrentIRSize().
        convolution.loadImpulseResponse (std::move (response.samples), defaultRate, juce::dsp::Convolution::Stereo::no,
                                         juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::yes);

        juce::AudioBuffer<float> warmUp (1, block);
        // The loop waits up to 200 blocks, with a 2 ms sleep each, for JUCE's background loader to
        // install the response. If it never does, timing starts anyway.
        for (int i = 0; i < 200 && convolution.getCurrentIRSize() != length; ++i)
        {
            warmUp.clear();
            juce::dsp::AudioBlock<float> audio (warmUp);
            convolution.process (juce::dsp::ProcessContextReplacing<float> (audio));
            juce::Thread::sleep (2);
        }

        // reset drops whatever state the warm-up left behind.
        convolution.reset();
        runMono (state, block, 1, [&] (juce::AudioBuffer<float>& buffer)
        {
            juce::dsp::AudioBlock<float> audio (buffer);
            convolution.process (juce::dsp::ProcessContextReplacing<float> (audio));
        });
    }

    // The convolution is prepared for `announced` samples but always fed blocks of `block`.
    void runPartitionedConvolution (benchmark::State& state, int length, int block, int announced)
    {
        PartitionedConvolution convolution;
        convolution.setImpulseResponse (benchResponse (length));
        convolution.prepare (defaultRate, announced);

        // A second of blocks first, as the chain settles: the layout follows the blocks that come.
        std::vector<float> warmUp ((size_t) block, 0.0f);
        // There is one more block than a second holds: 48000 / 32 + 1 = 1501 blocks of 32.
        for (int i = 0; i < (int) defaultRate / block + 1; ++i)
            convolution.process (warmUp.data(), warmUp.data(), block);

        runMono (state, block, 1, [&] (juce::AudioBuffer<float>& buffer)
        {
            // Input and output point into the same channel, so processing happens in place.
            convolution.process (buffer.getReadPointer (0), buffer.getWritePointer (0), buffer.getNumSamples());
        });

        // The layout is read after timing, so the label reflects the layout that was timed.
        const auto layout = convolution.getRunningLayout();
        std::string label = "head " + std::to_string (layout.head);

        // The first tail size gets the ", tails " prefix: head 32 with tails 256 and 2048 reads
        // "head 32, tails 256 2048".
        for (auto size : layout.tails)
            label += (size == layout.tails.front() ? ", tails " : " ") + std::to_string (size);

        state.SetLabel (label);
    }

    void partitionedConvolution (benchmark::State& state)
    {
        // Announced and running sizes are equal here.
        runPartitionedConvolution (state, (int) state.range (0), (int) state.range (1), (int) state.range (1));
    }

    // Prepared for blocks of <announced> samples, run in blocks of <running>.
    void announcedConvolution (benchmark::State& state)
    {
        // Arguments are in the order length, announced, running, as announcedBlocks emits them.
        runPartitionedConvolution (state, (int) state.range (0), (int) state.range (2), (int) state.range (1));
    }

    // Announced equal to running, 1024, 4096 and 8192, for blocks of 32, 256 and 1024.
    void announcedBlocks (benchmark::internal::Benchmark* b)
    {
        // Each length gets 11 rows. Running 32 and 256 each get an equal row plus three larger
        // announced sizes. Running 1024 gets an equal row plus 4096 and 8192, since 1024 is not
        // larger than itself.
        for (auto length : { 2400, 24000 })
            for (auto running : { 32, 256, 1024 })
            {
                b->Args ({ length, running, running });

                for (auto announced : { 1024, 4096, 8192 })
                    if (announced > running)
                        b->Args ({ length, announced, running });
            }
    }
}

// This registers 50 rows at 48000 Hz and 20 at 96000 Hz. Indices that the sound-settings graph
// lacks end as skipped rows.
BENCHMARK (ampStage)->ArgsProduct ({ benchmark::CreateDenseRange (0, 9, 1), { 32, 64, 128, 256, 1024 }, { 48000 } })
                    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 9, 1), { 32, 256 }, { 96000 } })
                    ->Unit (benchmark::kMicrosecond)->MinTime (0.5);
BENCHMARK (pedalStage)->ArgsProduct ({ { 0, 1 }, { 32, 256 }, { 48000, 96000 } })->Unit (benchmark::kMicrosecond)->MinTime (0.5);
BENCHMARK (delay)->ArgsProduct ({ { 32, 256 }, { 48000, 96000 } })->Unit (benchmark::kMicrosecond)->MinTime (0.5);
// At 48000 Hz the response lengths are 10 ms, 50 ms and half a second.
BENCHMARK (juceConvolution)->ArgsProduct ({ { 480, 2400, 24000 }, { 32, 256 } })->Unit (benchmark::kMicrosecond)->MinTime (0.5);
BENCHMARK (partitionedConvolution)->ArgsProduct ({ { 480, 2400, 24000 }, { 32, 256 } })->Unit (benchmark::kMicrosecond)->MinTime (0.5);
BENCHMARK (announcedConvolution)->Apply (announcedBlocks)->Unit (benchmark::kMicrosecond)->MinTime (0.5);
BENCHMARK (reverb)->Arg (32)->Arg (256)->Unit (benchmark::kMicrosecond)->MinTime (0.5);
