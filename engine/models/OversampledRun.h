#pragma once

#include "CascadePipeline.h"

// The anti-alias filters of one mono block at factor 2 or more, step by step, for a model that
// runs them inside its own per-sample loop: up-sampling step u holds input frame u / factor and
// writes upsampled value u - latency; down-sampling step d filters upsampled value d (the
// model's output by then) and writes every factor-th result back over the frames. Each filter
// computes what CascadePipeline::processHeld and processDecimating compute on the block.
// Steps run in order from 0 to steps() - 1; guarded steps may lie outside that range (they do
// nothing there) and belong in the first and the last latency steps; the others need
// latency <= step < count(). Then end() keeps the filters' states.
class OversampledRun
{
public:
    static constexpr int latency = Dsp::CascadePipeline::latency;

    OversampledRun (const Dsp::CascadePipeline& upPipeline, const Dsp::CascadePipeline& downPipeline,
                    double* frameSamples, int frames, int oversamplingFactor, double* upsampledSamples) noexcept
        : up (upPipeline.beginRun()), down (downPipeline.beginRun()),
          held (frameSamples), decimated (frameSamples), upsampled (upsampledSamples),
          factor (oversamplingFactor), total (frames * oversamplingFactor)
    {
    }

    // The upsampled values, the model's block.
    double* block() const noexcept { return upsampled; }
    int count() const noexcept { return total; }
    int steps() const noexcept { return total + latency; }

    template <bool Guarded>
    TORVO_CASCADE_INLINE void upStep (int u) noexcept
    {
        if constexpr (Guarded)
        {
            if (u < 0 || u >= steps())
                return;

            up.advance<true> (u < total ? nextHeld() : 0.0f, u, total);

            if (u >= latency)
                upsampled[u - latency] = (double) up.output();
        }
        else
        {
            up.advance<false> (nextHeld(), u, total);
            upsampled[u - latency] = (double) up.output();
        }
    }

    template <bool Guarded>
    TORVO_CASCADE_INLINE void downStep (int d) noexcept
    {
        if constexpr (Guarded)
        {
            if (d < 0 || d >= steps())
                return;

            down.advance<true> (d < total ? (float) upsampled[d] : 0.0f, d, total);

            if (d >= latency)
                decimate();
        }
        else
        {
            down.advance<false> ((float) upsampled[d], d, total);
            decimate();
        }
    }

    void end (Dsp::CascadePipeline& upPipeline, Dsp::CascadePipeline& downPipeline) const noexcept
    {
        upPipeline.endRun (up);
        downPipeline.endRun (down);
    }

private:
    // The frame is read once, when its first copy is made, so that the frames the down-sampling
    // side has already written over are never read.
    TORVO_CASCADE_INLINE float nextHeld() noexcept
    {
        if (repeats == 0)
            value = (float) *held++;

        if (++repeats == factor)
            repeats = 0;

        return value;
    }

    // The first of every factor outputs.
    TORVO_CASCADE_INLINE void decimate() noexcept
    {
        if (skipped == 0)
            *decimated++ = (double) down.output();

        if (++skipped == factor)
            skipped = 0;
    }

    Dsp::CascadePipeline::Run up, down;
    const double* held;
    double* decimated;
    double* upsampled;
    int factor, total;
    int repeats = 0, skipped = 0;
    float value = 0.0f;
};
