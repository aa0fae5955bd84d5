// The ramp every knob and switch moves through: it reaches a new value within 50 ms at every
// rate, moves straight there, and reads a value that stays put exactly as the plain reader does.
#include "SmoothedReader.h"
#include "TorvoAudioProcessor.h"

#include "TestParameters.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (SmoothedReader, AStepReachesItsValueWithin50MsInAStraightLine)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        std::atomic<float> raw { 0.0f };
        SmoothedReader knob (TestParameters::knob (raw));
        knob.prepare (rate);

        raw = 1.0f;
        EXPECT_EQ (knob.beginBlock(), 0.0f) << "starts where it was";
        ASSERT_TRUE (knob.isRamping());

        auto previous = 0.0f, previousStep = -1.0f;
        int samples = 0;

        for (; knob.isRamping() && samples < (int) (rate * 0.05); ++samples)
        {
            const auto value = knob.next();
            const auto step = value - previous;
            EXPECT_GT (step, 0.0f);

            if (previousStep > 0.0f)
                EXPECT_NEAR (step, previousStep, 1.0e-5f);

            previous = value;
            previousStep = step;
        }

        EXPECT_FALSE (knob.isRamping());
        EXPECT_EQ (knob.getCurrent(), 1.0f) << "exactly the value, after " << samples << " samples";
        EXPECT_GT (samples, (int) (rate * 0.001)) << "a ramp, not a jump";
    }
}

TEST (SmoothedReader, AValueThatStaysPutReadsAsThePlainReaderAndAChangeRestartsFromWhereItIs)
{
    std::atomic<float> raw { 0.3f };
    const auto plain = TestParameters::knob (raw);
    SmoothedReader knob (plain);
    knob.prepare (48000.0);

    for (int block = 0; block < 3; ++block)
    {
        EXPECT_EQ (knob.beginBlock(), plain.read());
        EXPECT_FALSE (knob.isRamping());
        EXPECT_EQ (knob.skip (256), plain.read());
    }

    // A host's NaN reads as the default, through the ramp.
    raw = std::nanf ("");
    knob.beginBlock();
    EXPECT_EQ (knob.skip (48000), plain.getDefault());

    // Half way to a new value, another one: the ramp turns there, with no jump.
    raw = 1.0f;
    knob.beginBlock();
    const auto halfWay = knob.skip (120);
    raw = 0.0f;
    EXPECT_EQ (knob.beginBlock(), halfWay);
    EXPECT_LT (knob.next(), halfWay);
    EXPECT_EQ (knob.skip (48000), 0.0f);
}

// Unprepared (or at no rate) a change takes effect at once.
TEST (SmoothedReader, WithoutARateAChangeIsImmediate)
{
    std::atomic<float> raw { 0.0f };
    SmoothedReader knob (TestParameters::knob (raw));

    for (const auto prepared : { false, true })
    {
        if (prepared)
            knob.prepare (0.0);

        raw = raw.load() > 0.5f ? 0.0f : 1.0f;
        EXPECT_EQ (knob.beginBlock(), raw.load());
        EXPECT_FALSE (knob.isRamping());
    }
}
