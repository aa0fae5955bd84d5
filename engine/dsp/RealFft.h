#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Real-input FFT of a power-of-two size N, computed as a complex FFT of N / 2 points on split
// real/imaginary arrays. Nothing is allocated after construction; execute calls are reentrant
// (the object is only read), so one instance may serve several threads.
//
// Spectrum layout (N / 2 slots): re[0] = DC, im[0] = Nyquist, re[k] + i im[k] = X[k] for
// 0 < k < N / 2. A pointwise product of two such spectra treats slot 0 as two real values.
class RealFft
{
public:
    // size: a power of two, at least 32.
    explicit RealFft (int size);
    ~RealFft();

    int getSize() const noexcept            { return size; }
    int getNumSlots() const noexcept        { return half; }

    // time: N samples (left unchanged). work: N floats of scratch.
    void forward (const float* time, float* re, float* im, float* work) const noexcept;

    // Unscaled: inverse (forward (x)) = N x. re and im are left unchanged; work: N floats.
    void inverse (const float* re, const float* im, float* time, float* work) const noexcept;

    static bool isValidSize (int size) noexcept;

private:
    void complexForward (float* re, float* im) const noexcept;   // natural in, bit-reversed out
    void complexInverse (float* re, float* im) const noexcept;   // bit-reversed in, natural out

    const int size, half;
    std::vector<float> stageRe, stageIm;       // twiddles of every radix-2 stage with span >= 4
    std::vector<float> postRe, postIm;         // exp (-2 pi i k / N), k < N / 4 + 1
    std::vector<int> bitReversed;              // position of natural index k after complexForward

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RealFft)
};
