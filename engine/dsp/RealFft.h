#pragma once

#include "AlignedAllocator.h"

#include <juce_core/juce_core.h>

#include <vector>

// Real-input FFT of a power-of-two size N, computed as a complex FFT of N / 2 points on split
// real/imaginary arrays. Nothing is allocated after construction; execute calls are reentrant
// (the object is only read), so one instance may serve several threads.
//
// Spectrum layout (N / 2 slots): re[0] = DC, im[0] = Nyquist; every other slot s holds one bin,
// re[s] + i im[s] = X[getBinOfSlot (s)], in bit-reversed order. A pointwise product of two such
// spectra treats slot 0 as two real values.
class RealFft
{
public:
    // size: a power of two, at least 32.
    explicit RealFft (int size);
    ~RealFft();

    int getSize() const noexcept            { return size; }
    int getNumSlots() const noexcept        { return half; }

    // Bin k (0 < k < N / 2) of the spectrum's slot s; bit reversal is its own inverse, so this
    // is also the slot of bin s.
    int getBinOfSlot (int slot) const noexcept  { return bitReversed[(size_t) slot]; }

    // time: N samples (left unchanged). work: unused (kept for the inverse's signature).
    void forward (const float* time, float* re, float* im, float* work) const noexcept;

    // forward of N / 2 samples followed by N / 2 zeros, reading the N / 2 samples only: the same
    // spectrum, without the work on the zeros.
    void forwardPadded (const float* samples, float* re, float* im) const noexcept;

    // Unscaled: inverse (forward (x)) = N x. re and im are left unchanged; work: N floats.
    void inverse (const float* re, const float* im, float* time, float* work) const noexcept;

    // The same transforms in getNumSteps() steps of similar cost, to spread one transform over
    // several calls: running steps 0 to getNumSteps() - 1 in order on the same buffers is forward
    // (or inverse). The buffers must not change between the steps of one transform.
    int getNumSteps() const noexcept;
    void forwardStep (int step, const float* time, float* re, float* im, float* work) const noexcept;
    void forwardPaddedStep (int step, const float* samples, float* re, float* im) const noexcept;   // as forwardPadded
    void inverseStep (int step, const float* re, const float* im, float* time, float* work) const noexcept;

    static bool isValidSize (int size) noexcept;

private:
    const float* twiddleRe (int span) const noexcept;
    const float* twiddleIm (int span) const noexcept;
    void forwardStage (float* re, float* im, int span, int begin, int end, bool upperHalfZero = false) const noexcept;
    void forwardStepOf (int step, const float* time, float* re, float* im, bool padded) const noexcept;
    void forwardStages (float* re, float* im, int points, int begin, bool upperHalfZero = false) const noexcept;
    void inverseStages (float* re, float* im, int points, int begin) const noexcept;
    void forwardStagePair (float* re, float* im, int span, int begin, int end, bool upperHalfZero = false) const noexcept;
    void inverseStagePair (float* re, float* im, int span, int begin, int end) const noexcept;
    void forwardRadix4 (float* re, float* im, int begin, int end) const noexcept;
    void inverseRadix4 (float* re, float* im, int begin, int end) const noexcept;
    void inverseStage (float* re, float* im, int span, int begin, int end) const noexcept;
    void splitEvenOdd (const float* time, float* re, float* im, int count) const noexcept;
    void joinEvenOdd (const float* zr, const float* zi, float* time) const noexcept;
    void realForwardPass (float* re, float* im) const noexcept;
    void realInversePass (const float* re, const float* im, float* zr, float* zi) const noexcept;

    const int size, half;
    AlignedFloats stageRe, stageIm;            // twiddles of every radix-2 stage with span >= 4
    AlignedFloats stage3Re, stage3Im;          // their cubes, same layout
    AlignedFloats slotTwiddles;                // 64 points: the real-input pass's twiddles lane by lane
    std::vector<int> bitReversed;              // position of natural index k after complexForward
    AlignedFloats postRe, postIm;              // exp (-2 pi i k / N) for the bin k of each slot
    int splitStages = 0;                       // stages run over the whole array
    int subSize = 16;                          // points of each sub-transform after them

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RealFft)
};
