#pragma once

#include "Biquad.h"
#include "DirectFormII.h"

#include <array>
#include <complex>

namespace Dsp
{

// One designed section with direct-form-II state for each of Channels channels.
template <int Channels>
class BiquadFilter
{
public:
    static_assert (Channels > 0, "at least one channel");

    // Clears every channel's state; the coefficients stay.
    void reset() noexcept
    {
        for (auto& s : state)
            s.reset();
    }

    double processSample (int channel, double x) noexcept { return state[(size_t) channel].process (x, biquad); }

    // Filters numSamples samples of every channel in place.
    template <typename Sample>
    void process (int numSamples, Sample* const* channels) noexcept
    {
        for (int c = 0; c < Channels; ++c)
        {
            auto& s = state[(size_t) c];
            Sample* data = channels[c];

            for (int i = 0; i < numSamples; ++i)
                data[i] = (Sample) s.process ((double) data[i], biquad);
        }
    }

    // Channel's coefficients and state as a plain value for a loop; endRun hands the state back.
    SectionRun beginRun (int channel) const noexcept { return SectionRun::of (biquad, state[(size_t) channel]); }
    void endRun (int channel, const SectionRun& run) noexcept { run.storeInto (state[(size_t) channel]); }

    // Sets the coefficients directly (unnormalised, divided by a0).
    void setCoefficients (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
    {
        biquad.setCoefficients (b0, b1, b2, a0, a1, a2);
    }

    const Biquad& getBiquad() const noexcept { return biquad; }
    std::complex<double> response (double normalisedFrequency) const noexcept { return biquad.response (normalisedFrequency); }

protected:
    Biquad biquad;
    std::array<DirectFormII, (size_t) Channels> state {};
};

} // namespace Dsp
