/*
 * Checks RealFft against a direct discrete Fourier transform, against its own inverse, and against
 * its step-by-step and zero-padded forms, for each size in the parameterised suite. Each test
 * fills an N-sample buffer with seeded noise, transforms it into two N/2-slot arrays with an
 * N-sample work buffer, and compares the results. The layout the tests read is packed: re[0] holds
 * bin 0, im[0] holds bin N/2, and any other bin k is read at index getBinOfSlot (k) of both
 * arrays. Step functions are always called for steps 0 to getNumSteps() - 1 in order, with one
 * shared work buffer.
 */
#include "dsp/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>

namespace
{
    // Uniform noise in [-1, 1) from a seeded generator, so a failure repeats exactly; each test
    // adds its own offset to the size to get a different signal.
    std::vector<float> noise (int length, unsigned seed)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
        std::vector<float> result ((size_t) length);

        for (auto& sample : result)
            sample = distribution (generator);

        return result;
    }

    class RealFftSizes : public ::testing::TestWithParam<int> {};
}

// Zero, negatives, sizes under 32 and non-powers of two such as 48 or 1000 must all be refused.
TEST (RealFft, AcceptsPowersOfTwoFrom32)
{
    for (auto size : { 32, 64, 1024, 65536 })
        EXPECT_TRUE (RealFft::isValidSize (size)) << size;

    for (auto size : { 0, 16, 31, 48, 1000, -64 })
        EXPECT_FALSE (RealFft::isValidSize (size)) << size;
}

TEST_P (RealFftSizes, ForwardMatchesTheDiscreteFourierTransform)
{
    const auto size = GetParam();
    const RealFft fft (size);
    const auto x = noise (size, (unsigned) size);

    std::vector<float> re ((size_t) size / 2), im ((size_t) size / 2), work ((size_t) size);
    fft.forward (x.data(), re.data(), im.data(), work.data());

    auto maxError = 0.0;

    // Every bin of the small sizes, a spread of bins of the large ones (and both ends).
    const auto step = std::max (1, size / 256);

    // k normally advances by step, but a stride that would pass N/2 lands on N/2 instead, so the
    // Nyquist bin is always checked. Once k equals N/2 the plain k + step exceeds N/2 and the loop
    // ends. For size 16384, step is 64 and k runs 0, 64, ... 8192.
    for (int k = 0; k <= size / 2; k = (k + step > size / 2 && k != size / 2) ? size / 2 : k + step)
    {
        std::complex<double> expected;

        // Direct sum in double precision: X[k] = sum of x[n] * e^(-2*pi*i*k*n/N).
        for (int n = 0; n < size; ++n)
            expected += (double) x[(size_t) n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * k * n / size);

        std::complex<double> actual;

        // Bins 0 and N/2 of a real signal have no imaginary part, so they are packed into re[0]
        // and im[0].
        if (k == 0)
            actual = re[0];
        else if (k == size / 2)
            actual = im[0];
        else
            actual = { re[(size_t) fft.getBinOfSlot (k)], im[(size_t) fft.getBinOfSlot (k)] };

        maxError = std::max (maxError, std::abs (actual - expected));
    }

    // Relative to the spectrum's scale (sqrt (N) for unit noise).
    EXPECT_LT (maxError / std::sqrt ((double) size), 1.0e-5) << size;
}

// The inverse is unscaled (it returns N times the signal), and it must leave its spectrum inputs
// unchanged.
TEST_P (RealFftSizes, InverseOfForwardGivesTheSignalTimesTheSize)
{
    const auto size = GetParam();
    const RealFft fft (size);
    const auto x = noise (size, 7u + (unsigned) size);

    std::vector<float> re ((size_t) size / 2), im ((size_t) size / 2), work ((size_t) size), back ((size_t) size);
    fft.forward (x.data(), re.data(), im.data(), work.data());
    // Copies taken before the inverse let the exact comparisons below show that inverse does not
    // write into re or im.
    const auto spectrumRe = re, spectrumIm = im;
    fft.inverse (re.data(), im.data(), back.data(), work.data());

    EXPECT_EQ (re, spectrumRe);
    EXPECT_EQ (im, spectrumIm);

    for (int n = 0; n < size; ++n)
        ASSERT_NEAR (back[(size_t) n] / (float) size, x[(size_t) n], 1.0e-5f) << "size " << size << " sample " << n;
}

// Running all forward steps in order must build the same spectrum as one forward call, and all
// inverse steps the same signal as one inverse call.
TEST_P (RealFftSizes, StepsGiveTheWholeTransforms)
{
    const auto size = GetParam();
    const RealFft fft (size);
    const auto x = noise (size, 3u + (unsigned) size);
    const auto half = (size_t) size / 2;

    std::vector<float> re (half), im (half), stepRe (half), stepIm (half), work ((size_t) size);
    fft.forward (x.data(), re.data(), im.data(), work.data());

    for (int step = 0; step < fft.getNumSteps(); ++step)
        fft.forwardStep (step, x.data(), stepRe.data(), stepIm.data(), work.data());

    for (size_t k = 0; k < half; ++k)
    {
        // Tolerance scales with the spectrum: for size 16384 it is 1.0e-4 * 128 = 0.0128.
        ASSERT_NEAR (stepRe[k], re[k], 1.0e-4f * std::sqrt ((float) size)) << "size " << size << " slot " << k;
        ASSERT_NEAR (stepIm[k], im[k], 1.0e-4f * std::sqrt ((float) size)) << "size " << size << " slot " << k;
    }

    std::vector<float> back ((size_t) size), stepBack ((size_t) size);
    fft.inverse (re.data(), im.data(), back.data(), work.data());

    for (int step = 0; step < fft.getNumSteps(); ++step)
        fft.inverseStep (step, re.data(), im.data(), stepBack.data(), work.data());

    for (int n = 0; n < size; ++n)
        ASSERT_NEAR (stepBack[(size_t) n] / (float) size, x[(size_t) n], 1.0e-5f) << "size " << size << " sample " << n;
}

TEST_P (RealFftSizes, PaddedForwardGivesTheTransformOfTheSamplesAndZeros)
{
    // Bit for bit: the work it leaves out is on zeros. The upper half of the samples' buffer is
    // never read (NaN there would show).
    const auto size = GetParam();
    const RealFft fft (size);
    const auto half = (size_t) size / 2;
    auto x = noise (size, 5u + (unsigned) size);
    // x is the padded signal as the plain forward sees it: noise in the first half, zeros in the
    // second.
    std::fill (x.begin() + (long) half, x.end(), 0.0f);
    auto samples = x;
    // The padded calls get NaN in the upper half; any read of it would spread NaN into the output
    // and fail the exact checks.
    std::fill (samples.begin() + (long) half, samples.end(), std::numeric_limits<float>::quiet_NaN());

    // Outputs start as NaN so a slot the padded call fails to write also fails the comparison.
    std::vector<float> re (half), im (half), paddedRe (half, std::numeric_limits<float>::quiet_NaN()),
                       paddedIm (half, std::numeric_limits<float>::quiet_NaN()), work ((size_t) size);
    fft.forward (x.data(), re.data(), im.data(), work.data());
    // The padded forms take no work buffer.
    fft.forwardPadded (samples.data(), paddedRe.data(), paddedIm.data());

    std::vector<float> stepRe (half, std::numeric_limits<float>::quiet_NaN()), stepIm (half, std::numeric_limits<float>::quiet_NaN());

    for (int step = 0; step < fft.getNumSteps(); ++step)
        fft.forwardPaddedStep (step, samples.data(), stepRe.data(), stepIm.data());

    std::vector<float> wholeStepRe (half), wholeStepIm (half);

    for (int step = 0; step < fft.getNumSteps(); ++step)
        fft.forwardStep (step, x.data(), wholeStepRe.data(), wholeStepIm.data(), work.data());

    // Exact equality: the padded results must match the full transform bit for bit, not only
    // within a tolerance.
    for (size_t k = 0; k < half; ++k)
    {
        ASSERT_EQ (paddedRe[k], re[k]) << "size " << size << " slot " << k;
        ASSERT_EQ (paddedIm[k], im[k]) << "size " << size << " slot " << k;
        ASSERT_EQ (stepRe[k], wholeStepRe[k]) << "size " << size << " slot " << k << ", in steps";
        ASSERT_EQ (stepIm[k], wholeStepIm[k]) << "size " << size << " slot " << k << ", in steps";
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, RealFftSizes, ::testing::Values (32, 64, 128, 512, 2048, 16384));
