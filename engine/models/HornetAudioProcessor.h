#pragma once

#include "CascadePipeline.h"
#include "ChebyIILowPass.h"
#include "OversampledRun.h"

#include <vector>

// Oversampling engine of the model stages: a model that runs at factor x the base rate between
// two anti-alias low-passes (order 6, 9 dB stop band, from the base Nyquist frequency up).
// A model derives from it and supplies process and update; run() performs the whole block path.
// Prepare (off the audio thread): setSampleRate, setOversamplingFactor, setNumChannels, then
// prepareRun. Process: run. Reset: resetFilters (the anti-alias filters; the model keeps its own).
class HornetAudioProcessor
{
public:
    using AntiAliasFilter = Dsp::ChebyIILowPass<6, 1>;

    HornetAudioProcessor();
    virtual ~HornetAudioProcessor();

    // factor = n, or 1 below 1; designs both anti-alias filters, then update().
    virtual void setOversamplingFactor (int n);
    virtual void setMix (double newMix);
    // Both filters back to pass-through with cleared state, then designed again.
    virtual void resetFilters();
    virtual void setSampleRate (int newSampleRate);
    virtual void setNumChannels (int newNumChannels);

    // Runs frames x numChannels interleaved samples in place at the model's rate.
    virtual void process (double* samples, int frames) = 0;
    // Recomputes everything that depends on the rate.
    virtual void update() = 0;

    // Sizes the scratch buffers for blocks of maximumFrames at the current factor and channel
    // count (2048 frames until called). Call off the audio thread; larger blocks run in pieces.
    void prepareRun (int maximumFrames);

    // One block in place, interleaved by frame. Below factor 2: the model on the block, mixed
    // with the dry input. Otherwise: zero-order-hold upsampling, upFilter, the model, the mix,
    // downFilter, and every factor-th sample kept. Never allocates.
    void run (double* samples, int frames) noexcept;

    int getOversampledRate() const noexcept { return factor * sampleRate; }

    int sampleRate = 44100;
    int factor = 1;
    double numChannels = 1.0;
    double mix = 1.0;
    AntiAliasFilter upFilter;
    AntiAliasFilter downFilter;

protected:
    // A mono block at factor 2 or more with mix 1: a model whose loop runs the anti-alias
    // filters' steps along with its own does so and returns true; false (the default) runs the
    // up-sampling filter, process and the down-sampling filter one after the other.
    virtual bool processOversampled (OversampledRun& run) noexcept;

private:
    void designFilters() noexcept;

    // The designed filters as run on a mono block: single precision, sections side by side.
    Dsp::CascadePipeline upPipeline, downPipeline;
    void runDirect (double* samples, int frames, int channels) noexcept;
    void runOversampled (double* samples, int frames, int channels) noexcept;
    // More than one channel: the block upsampled into the buffer first (the filters see only
    // the first values of it, as the model stages always have).
    void runOversampledInterleaved (double* samples, int frames, int channels) noexcept;
    void blendWithDry (double* samples, int count) noexcept;

    std::vector<double> upsampled, dry;

    HornetAudioProcessor (const HornetAudioProcessor&) = delete;
    HornetAudioProcessor& operator= (const HornetAudioProcessor&) = delete;
};
