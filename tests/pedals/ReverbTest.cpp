// The reverb against juce::Reverb, whose arithmetic it keeps: sample for sample the same floats,
// in stereo and mono, at several rates and block sizes, through knob changes (the 10 ms ramps),
// freeze and a reset.
#include "StereoReverb.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    using Parameters = StereoReverb::Parameters;

    Parameters knobs (float room, float damping, float wet, float width = 1.0f, float freeze = 0.0f)
    {
        Parameters p;
        p.roomSize = room;
        p.damping = damping;
        p.wetLevel = wet;
        p.dryLevel = 0.5f - wet;
        p.width = width;
        p.freezeMode = freeze;
        return p;
    }

    // Guitar on the left, the same a little later and quieter on the right, then silence so that
    // the tails decay into the lines' denormal snapping.
    juce::AudioBuffer<float> input (double rate)
    {
        const auto guitar = TestSignals::humbuckerDi (rate, -6.0f);
        const int played = std::min (guitar.getNumSamples(), (int) rate);
        juce::AudioBuffer<float> signal (2, played + (int) (3.0 * rate));
        signal.clear();
        signal.copyFrom (0, 0, guitar, 0, 0, played);
        signal.copyFrom (1, 100, guitar.getReadPointer (0), played - 100, 0.7f);
        return signal;
    }

    struct Case
    {
        double rate;
        int block;
        bool stereo;
    };
}

TEST (Reverb, MatchesJuceReverbSampleForSample)
{
    const Case cases[] = {
        { 48000.0, 256, true }, { 48000.0, 32, true }, { 44100.0, 1, true }, { 96000.0, 1000, true },
        { 48000.0, 37, false }, { 22050.0, 256, false },
        { 8000.0, 256, true },   // the shortest all-pass only 40 samples long
    };

    // Every lane width the processor runs: both channels' combs in sixteen (AVX-512), eight
    // samples at a time (AVX) and the four-sample form.
    std::vector<int> widths { 4 };
    if (TorvoSimd::hasAvx)
        widths.push_back (8);
    if (TorvoSimd::hasAvx512)
        widths.push_back (16);

    for (const int lanes : widths)
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string ((int) c.rate) + " Hz, block " + std::to_string (c.block) + (c.stereo ? ", stereo" : ", mono")
                      + ", " + std::to_string (lanes) + " lanes");
        StereoReverb reverb;
        reverb.lanes = lanes;
        juce::Reverb reference;
        reverb.setSampleRate (c.rate);
        reference.setSampleRate (c.rate);

        auto ours = input (c.rate);
        auto theirs = ours;
        const int length = ours.getNumSamples();

        for (int start = 0, blockIndex = 0; start < length; start += c.block, ++blockIndex)
        {
            const int n = std::min (c.block, length - start);
            const double seconds = start / c.rate;

            // Steady knobs, then moves every block for a while, freeze, a reset, and a narrow mix.
            auto p = knobs (0.5f, 0.5f, 0.25f);

            if (seconds > 0.3 && seconds < 0.6)
                p = knobs ((float) (blockIndex % 11) / 10.0f, (float) (blockIndex % 7) / 6.0f, (float) (blockIndex % 5) / 8.0f);
            else if (seconds >= 0.6 && seconds < 0.9)
                p = knobs (0.9f, 0.2f, 0.4f, 1.0f, 1.0f);
            else if (seconds >= 1.5)
                p = knobs (1.0f, 0.0f, 0.5f, 0.3f);

            if (start <= (int) (0.95 * c.rate) && (int) (0.95 * c.rate) < start + n)
            {
                reverb.reset();
                reference.reset();
            }

            reverb.setParameters (p);
            reference.setParameters (p);

            if (c.stereo)
            {
                reverb.processStereo (ours.getWritePointer (0, start), ours.getWritePointer (1, start), n);
                reference.processStereo (theirs.getWritePointer (0, start), theirs.getWritePointer (1, start), n);
            }
            else
            {
                reverb.processMono (ours.getWritePointer (0, start), n);
                reference.processMono (theirs.getWritePointer (0, start), n);
            }
        }

        for (int ch = 0; ch < (c.stereo ? 2 : 1); ++ch)
        {
            int mismatches = 0, first = -1;

            for (int i = 0; i < length; ++i)
                if (ours.getSample (ch, i) != theirs.getSample (ch, i) && mismatches++ == 0)
                    first = i;

            EXPECT_EQ (mismatches, 0) << "channel " << ch << ", first at sample " << first;
        }

        // The tail really was there to compare.
        EXPECT_GT (theirs.getMagnitude (0, (int) (1.6 * c.rate), (int) (0.2 * c.rate)), 1.0e-3f);
    }
}

TEST (Reverb, NewRateResizesAndClearsTheLines)
{
    StereoReverb reverb;
    juce::Reverb reference;
    juce::AudioBuffer<float> ours (2, 4800), theirs (2, 4800);

    for (const double rate : { 48000.0, 96000.0, 48000.0 })
    {
        // Sound in the lines, then a new rate: what follows is the reference's from empty lines.
        ours.clear();
        ours.setSample (0, 0, 1.0f);
        ours.setSample (1, 10, -0.5f);
        theirs.makeCopyOf (ours);

        reverb.processStereo (ours.getWritePointer (0), ours.getWritePointer (1), ours.getNumSamples());
        reverb.setSampleRate (rate);
        reference.setSampleRate (rate);

        ours.makeCopyOf (theirs);
        reverb.processStereo (ours.getWritePointer (0), ours.getWritePointer (1), ours.getNumSamples());
        reference.processStereo (theirs.getWritePointer (0), theirs.getWritePointer (1), theirs.getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < ours.getNumSamples(); ++i)
                ASSERT_EQ (ours.getSample (ch, i), theirs.getSample (ch, i)) << rate << " Hz, channel " << ch << ", sample " << i;
    }
}

TEST (Reverb, TheReportedTailCoversTheLongestRing)
{
    // The largest room, no damping, all wet: full-scale tones long enough to fill the combs, DC
    // (which every comb passes in phase) the longest.
    constexpr float silence = 1.0e-4f;
    constexpr double rate = 44100.0;
    const auto p = knobs (1.0f, 0.0f, 0.5f);
    const auto reported = StereoReverb::getTailSeconds (p, 1.0f, silence);
    auto longest = 0.0;

    for (const auto frequency : { 0.0, 30.0, 250.0, 1000.0 })
    {
        SCOPED_TRACE (frequency);
        StereoReverb reverb;
        reverb.setSampleRate (rate);
        reverb.setParameters (p);
        const auto played = (int) (12.0 * rate);
        juce::AudioBuffer<float> signal (2, played + (int) ((reported + 1.0) * rate));
        signal.clear();
        for (int n = 0; n < played; ++n)
            for (int c = 0; c < 2; ++c)
                signal.setSample (c, n, (float) std::cos (juce::MathConstants<double>::twoPi * frequency * n / rate));

        for (int start = 0; start < signal.getNumSamples(); start += 512)
        {
            const auto n = std::min (512, signal.getNumSamples() - start);
            reverb.processStereo (signal.getWritePointer (0, start), signal.getWritePointer (1, start), n);
        }

        auto last = played;
        for (int n = signal.getNumSamples(); --n >= played && last == played;)
            if (std::abs (signal.getSample (0, n)) >= silence || std::abs (signal.getSample (1, n)) >= silence)
                last = n + 1;

        const auto measured = (last - played) / rate;
        EXPECT_GE (reported, measured);
        longest = std::max (longest, measured);
    }

    EXPECT_LE (reported, longest * 1.35);

    // No tail without a wet signal or a signal; none to the end while frozen.
    EXPECT_EQ (StereoReverb::getTailSeconds (knobs (1.0f, 0.0f, 0.0f), 1.0f, silence), 0.0);
    EXPECT_EQ (StereoReverb::getTailSeconds (p, 0.0f, silence), 0.0);
    EXPECT_TRUE (std::isinf (StereoReverb::getTailSeconds (knobs (0.5f, 0.5f, 0.25f, 1.0f, 1.0f), 1.0f, silence)));
    EXPECT_LT (StereoReverb::getTailSeconds (knobs (0.2f, 0.0f, 0.5f), 1.0f, silence), reported);
}
