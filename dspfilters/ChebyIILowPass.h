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
    std::array<Biquad, (size_t) maxSections> sections {};
    int numSections = 1;
    std::array<std::array<DirectFormII, (size_t) maxSections>, (size_t) Channels> state {};
};

} // namespace Dsp
