// The dearest callback of a cabinet change: a long response (as a user file of five seconds at
// 96000 Hz gives) handed to a running convolution, every callback timed until the new response
// has faded in. The iteration time is the largest callback (the thread's CPU time); "normal" the
// median callback before the change and "normal_max" the dearest of as many, "first" the callback
// that takes the new response, "later" the dearest after it, "callbacks" how many the change took.
#include "dsp/PartitionedConvolution.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace
{
    ImpulseResponseLoader::Response longResponse (double seconds, double rate, int seed)
    {
        const auto length = (int) (seconds * rate);
        ImpulseResponseLoader::Response response;
        response.samples.setSize (1, length);
        juce::Random random (seed);

        for (int i = 0; i < length; ++i)
            response.samples.setSample (0, i, (random.nextFloat() - 0.5f) * std::exp (-6.0f * (float) i / (float) length));

        response.sampleRate = rate;
        return response;
    }

    // The thread's own CPU time: what the callback costs, not what other programs on the core take.
    double threadSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
    }

    double secondsOf (PartitionedConvolution& convolution, float* samples, int block)
    {
        const auto start = threadSeconds();
        convolution.process (samples, samples, block);
        return threadSeconds() - start;
    }

    // <response seconds at 96000 Hz>/<block>, run at 48000 Hz.
    void cabinetHandOver (benchmark::State& state)
    {
        const auto seconds = (double) state.range (0);
        const auto block = (int) state.range (1);
        const ImpulseResponseLoader::Response responses[] { longResponse (seconds, 96000.0, 1), longResponse (seconds, 96000.0, 2) };

        PartitionedConvolution convolution;
        convolution.setImpulseResponse (responses[0]);
        convolution.prepare (48000.0, block);

        std::vector<float> samples ((size_t) block);
        juce::Random random (3);
        const auto fill = [&] { for (auto& s : samples) s = 0.3f * (random.nextFloat() - 0.5f); };

        // The response's length of input first, so that the new one has all of it to prime with.
        for (int done = 0; done < (int) (seconds * 48000.0) + 48000; done += block)
        {
            fill();
            convolution.process (samples.data(), samples.data(), block);
        }

        std::vector<double> normal;
        double callbacks = 0.0, first = 0.0, laterLargest = 0.0, laterMax = 0.0, normalMax = 0.0;
        int next = 1;

        for (auto _ : state)
        {
            // As many callbacks before as a change takes, so that the dearest of them compares.
            auto normalLargest = 0.0;

            for (int i = 0; i < (int) (2.0 * seconds * 48000.0) / block; ++i)
            {
                fill();
                normal.push_back (secondsOf (convolution, samples.data(), block));
                normalLargest = std::max (normalLargest, normal.back());
            }

            normalMax += normalLargest;

            // Built as the loader thread builds it, then handed over.
            convolution.loadImpulseResponse (responses[next]);
            next = 1 - next;
            auto largest = 0.0;
            int count = 0;

            while (convolution.isChanging())
            {
                fill();
                const auto cost = secondsOf (convolution, samples.data(), block);
                largest = std::max (largest, cost);
                (count == 0 ? first : laterLargest) += count == 0 ? cost : 0.0;
                laterMax = count == 0 ? laterMax : std::max (laterMax, cost);
                ++count;
            }

            laterLargest += laterMax;
            laterMax = 0.0;
            callbacks += count;
            state.SetIterationTime (largest);
        }

        std::nth_element (normal.begin(), normal.begin() + (long) normal.size() / 2, normal.end());
        state.counters["normal_us"] = normal[normal.size() / 2] * 1.0e6;
        state.counters["normal_max_us"] = benchmark::Counter (normalMax * 1.0e6, benchmark::Counter::kAvgIterations);
        state.counters["first_us"] = benchmark::Counter (first * 1.0e6, benchmark::Counter::kAvgIterations);
        state.counters["later_us"] = benchmark::Counter (laterLargest * 1.0e6, benchmark::Counter::kAvgIterations);
        state.counters["callbacks"] = benchmark::Counter (callbacks, benchmark::Counter::kAvgIterations);
    }
}

BENCHMARK (cabinetHandOver)->ArgsProduct ({ { 1, 5 }, { 64, 256 } })->UseManualTime()->Unit (benchmark::kMicrosecond)->Iterations (8);
