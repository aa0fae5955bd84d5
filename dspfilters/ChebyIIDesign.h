#pragma once

#include "Biquad.h"

namespace Dsp
{

// Chebyshev type II low-pass design: flat pass band, equiripple stop band that starts at the
// cutoff and never rises above -stopBandDb. Analog prototype, prewarped bilinear transform,
// grouped into second-order sections (each with unity gain at DC).
class ChebyIIDesign
{
public:
    // Fills up to maxSections sections and returns how many were used ((order + 1) / 2).
    // A cutoff at or above half the sample rate (nothing to cut) gives one identity section.
    static int designLowPass (int order, double sampleRate, double cutoffFrequency, double stopBandDb,
                              Biquad* sections, int maxSections) noexcept;
};

} // namespace Dsp
