#pragma once

#include "BiquadHighShelf.h"
#include "EffectsOdAudioProcessor.h"
#include "FirstOrderFilter.h"
#include "../dsp/SimdSwitches.h"

// The overdrive model: pre-gain and a 720 Hz high-pass into an exponential soft clipper and a
// drive low-pass, added back to the clean input; a waveshaper, a 723.4 Hz low-pass, a tone blend
// of a 1.6 kHz high shelf against a high-cut path, the level, and a final waveshaper.
// Prepare as its engine (HornetAudioProcessor), with fixedFilterRate and update in between.
// Process: the knob values and updateDriveLowPass, then run. No reset: its filters carry on.
class ts9 : public Effects_OD::AudioProcessor
{
public:
    ts9();
    ~ts9() override;

    // Runs frames x numChannels interleaved samples in place.
    void process (double* samples, int frames) override;

    // The fixed filters from fixedFilterRate and the factor, the drive low-pass from the rate.
    void update() override;

    // The rate the fixed filters are designed for at a device rate: their corners sit where
    // 44100 Hz coefficients put them at 48000 Hz, at every rate.
    static double fixedFilterRateFor (int sampleRate) noexcept;

    // The drive low-pass at lowPassFrequency for the current rate.
    void updateDriveLowPass() noexcept;

    double preGain = 0.0;
    double lowPassFrequency = 20000.0;
    double tone = 0.5;
    double level = 0.0;
    double driveAmount = 0.0;
    double fixedFilterRate = 44100.0;

    // The clippers several samples at a time with vector instructions; tests turn it off to run
    // them one by one. Both give the same samples (the clipper's exponential as the C library's).
    bool vectorPasses = true;

    FirstOrderFilter inputHighPass;
    FirstOrderFilter driveLowPass;
    FirstOrderFilter outputLowPass;
    FirstOrderFilter toneHighPass;
    Dsp::BiquadHighShelf<1> highShelf;

private:
    ts9 (const ts9&) = delete;
    ts9& operator= (const ts9&) = delete;
};
