#pragma once

#include "ChebyIIDesign.h"
#include "DirectFormII.h"

#include <array>
#include <complex>

namespace Dsp
{

// Chebyshev type II low-pass of up to MaxOrder, a cascade of second-order sections run in
// direct form II, with state for Channels channels. Identity until set up.
template <int MaxOrder, int Channels>
class ChebyIILowPass
{
public:
    static_assert (MaxOrder > 0 && Channels > 0, "order and channels must be positive");
    static constexpr int maxSections = (MaxOrder + 1) / 2;

    ChebyIILowPass() noexcept { sections[0].setIdentity(); }

    // cutoffFrequency is the start of the stop band, in the units of sampleRate.
    void setup (int order, double sampleRate, double cutoffFrequency, double stopBandDb) noexcept
    {
        numSections = ChebyIIDesign::designLowPass (order, sampleRate, cutoffFrequency, stopBandDb,
                                                    sections.data(), maxSections);
    }

    // Sections back to pass-through and every state cleared.
    void reset() noexcept
    {
        for (auto& s : sections)
            s.setIdentity();

        numSections = 1;

        for (auto& channel : state)
            for (auto& s : channel)
                s.reset();
    }

    double processSample (int channel, double x) noexcept
    {
        auto& st = state[(size_t) channel];

        for (int i = 0; i < numSections; ++i)
            x = st[(size_t) i].process (x, sections[(size_t) i]);

        return x;
    }

    // Filters numSamples samples of every channel in place.
    template <typename Sample>
    void process (int numSamples, Sample* const* channels) noexcept
    {
        for (int c = 0; c < Channels; ++c)
        {
            Sample* data = channels[c];

            for (int i = 0; i < numSamples; ++i)
                data[i] = (Sample) processSample (c, (double) data[i]);
        }
    }

    // Channel 0 of a zero-order-hold upsampled signal without writing it out first: each of the
    // n inputs is held for `repeat` samples, and the repeat x n filtered samples go to out.
    void processHeld (const double* in, int n, int repeat, double* out) noexcept
    {
        auto run = beginRun();

        for (int i = 0; i < n; ++i)
            for (int k = 0; k < repeat; ++k)
                *out++ = run.process (in[i]);

        endRun (run);
    }

    // Channel 0 of n samples, keeping only every step-th filtered sample (the first of each
    // group) in out; the output of the last section is formed only for those.
    void processDecimating (const double* in, int n, int step, double* out) noexcept
    {
        auto run = beginRun();
        auto& last = run.sections[(size_t) maxSections - 1];

        for (int i = 0, k = 0; i < n; ++i)
        {
            double x = in[i];

            for (int s = 0; s < maxSections - 1; ++s)
                x = run.sections[(size_t) s].process (x);

            const double w = x - last.a1 * last.v1 - last.a2 * last.v2;

            if (k == 0)
                *out++ = last.b0 * w + last.b1 * last.v1 + last.b2 * last.v2;

            last.v2 = last.v1;
            last.v1 = w;

            if (++k == step)
                k = 0;
        }

        endRun (run);
    }

    int getNumSections() const noexcept { return numSections; }
    const Biquad& getSection (int index) const noexcept { return sections[(size_t) index]; }

    // Complex response of the cascade at a fraction of the sample rate (0 .. 0.5).
    std::complex<double> response (double normalisedFrequency) const noexcept
    {
        std::complex<double> r (1.0, 0.0);

        for (int i = 0; i < numSections; ++i)
            r *= sections[(size_t) i].response (normalisedFrequency);

        return r;
    }

private:
    // Channel 0's sections in locals for a block loop, the unused ones as exact pass-throughs.
    struct Run
    {
        std::array<SectionRun, (size_t) maxSections> sections;

        double process (double x) noexcept
        {
            for (auto& s : sections)
                x = s.process (x);

            return x;
        }
    };

    Run beginRun() const noexcept
    {
        Run run;

        for (int i = 0; i < maxSections; ++i)
        {
            run.sections[(size_t) i] = i < numSections ? SectionRun::of (sections[(size_t) i], state[0][(size_t) i])
                                                       : SectionRun::passThrough();
        }

        return run;
    }

    void endRun (const Run& run) noexcept
    {
        for (int i = 0; i < numSections; ++i)
            run.sections[(size_t) i].storeInto (state[0][(size_t) i]);
    }

    std::array<Biquad, (size_t) maxSections> sections {};
    int numSections = 1;
    std::array<std::array<DirectFormII, (size_t) maxSections>, (size_t) Channels> state {};
};

} // namespace Dsp
