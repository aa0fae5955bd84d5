// The per-block path on a processor whose graphs are still empty: what remains is the
// channel choice, input gain, meter, fx gate, copy to both outputs and the reverb.
// Each processor starts from the layout defaults; without amp definitions the input range is
// the default -24 to +24 dB.
#include "TorvoAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // Takes the value in the parameter's own range and normalises it with convertTo0to1, so
    // callers pass plain values such as 1.0f for an on switch.
    void setParameter (TorvoAudioProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // A processor at the layout defaults, with or without its amp definitions.
    struct SpineProcessor : TorvoAudioProcessor
    {
        // keepAmps true keeps the definitions loaded, for the test of a definition's own input
        // range.
        explicit SpineProcessor (bool keepAmps = false)
        {
            for (auto* parameter : getParameters())
                parameter->setValueNotifyingHost (parameter->getDefaultValue());

            if (! keepAmps)
                getAmpCollection().amps.clear();
        }
    };

    juce::AudioBuffer<float> constantBuffer (std::initializer_list<float> channelValues, int numSamples = 64)
    {
        // One channel per value, each filled with that constant, so any sample index reads the
        // same value.
        juce::AudioBuffer<float> buffer ((int) channelValues.size(), numSamples);
        int channel = 0;
        for (auto value : channelValues)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel++), value, numSamples);
        return buffer;
    }

    float sampleAt (const juce::AudioBuffer<float>& buffer, int channel, int index = 10)
    {
        return buffer.getSample (channel, index);
    }

    void process (TorvoAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    void setLayout (TorvoAudioProcessor& processor, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        // A layout the processor does not accept fails the test here.
        ASSERT_TRUE (processor.setBusesLayout (layout));
    }
}

TEST (BlockPath, InputGainFollowsTheDefaultRange)
{
    struct Case { float input; float gain; };
    // Input maps linearly onto -24 to +24 dB, except 0, which mutes. 0.5 gives 0 dB and gain 1,
    // and 0.75 gives 0.75 * 48 - 24 = 12 dB, gain 10^(12/20) ≈ 3.98. 1 gives 24 dB, gain ≈ 15.85.
    const Case cases[] = { { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, std::pow (10.0f, 24.0f / 20.0f) }, { 0.75f, std::pow (10.0f, 12.0f / 20.0f) } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        SpineProcessor processor;
        setParameter (processor, "input", c.input);
        auto buffer = constantBuffer ({ 0.01f, 0.01f });
        process (processor, buffer);
        EXPECT_NEAR (sampleAt (buffer, 0), 0.01f * c.gain, 1e-6f);
        // The second channel must equal the first: the chosen input is copied to both outputs.
        EXPECT_EQ (sampleAt (buffer, 0), sampleAt (buffer, 1));
    }
}

TEST (BlockPath, InputGainTakesTheCurrentDefinitionsRange)
{
    SpineProcessor processor (true);
    auto settings = processor.getCurrentSoundSettings();
    if (settings == nullptr)
        GTEST_SKIP() << "no amp definitions";

    const auto range = settings->maxMin[SoundSettings::inputRange];
    for (auto input : { 0.0f, 0.3f, 1.0f })
    {
        setParameter (processor, "input", input);
        auto buffer = constantBuffer ({ 0.01f, 0.01f });
        process (processor, buffer);
        // The same linear mapping over the definition's range, e.g. 0.3 lands 30 % of the way from
        // min to max; input 0 must be silent, not the minimum.
        const auto dB = input * (range.max - range.min) + range.min;
        EXPECT_NEAR (sampleAt (buffer, 0), input == 0.0f ? 0.0f : 0.01f * std::pow (10.0f, dB / 20.0f), 1e-6f) << input;
    }
}

TEST (BlockPath, UnityInputGainLeavesTheSamplesBitExact)
{
    SpineProcessor processor;
    auto buffer = constantBuffer ({ 0.123456f, 0.0f });
    process (processor, buffer);
    // At the default input of 0.5 the gain is exactly 1, so the samples must pass bit for bit; the
    // zero right input is replaced by the copied left.
    EXPECT_EQ (sampleAt (buffer, 0), 0.123456f);
    EXPECT_EQ (sampleAt (buffer, 1), 0.123456f);
}

TEST (BlockPath, ChoosesTheInputChannel)
{
    struct Case
    {
        const char* name;
        juce::AudioChannelSet in, out;
        bool rightInput;
        std::initializer_list<float> channels;
        float expected;
    };

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    // With a mono input the second buffer channel is only an output, so choosing it reads the
    // cleared channel and every output is 0; with a single channel in all, the switch is ignored.
    const Case cases[] = {
        { "stereo, left", stereo, stereo, false, { 0.1f, 0.2f }, 0.1f },
        { "stereo, right", stereo, stereo, true, { 0.1f, 0.2f }, 0.2f },
        { "mono in, left", mono, stereo, false, { 0.1f, 0.2f }, 0.1f },
        { "mono in, right is the cleared extra output", mono, stereo, true, { 0.1f, 0.2f }, 0.0f },
        { "mono to mono", mono, mono, false, { 0.3f }, 0.3f },
        { "mono to mono, switch has no second channel", mono, mono, true, { 0.3f }, 0.3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SpineProcessor processor;
        setLayout (processor, c.in, c.out);
        setParameter (processor, "leftRightInputSwitch", c.rightInput ? 1.0f : 0.0f);
        auto buffer = constantBuffer (c.channels);
        process (processor, buffer);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            EXPECT_EQ (sampleAt (buffer, channel), c.expected) << "channel " << channel;
    }
}

TEST (BlockPath, MeterSeesTheGainAdjustedInput)
{
    SpineProcessor processor;
    auto& meter = processor.getMeterSource();
    // No block has run yet, so there is no new data.
    EXPECT_FALSE (meter.checkNewDataFlag());

    setParameter (processor, "input", 0.75f); // +12 dB
    auto buffer = constantBuffer ({ 0.1f, 0.9f });
    buffer.setSample (0, 5, 0.2f);
    process (processor, buffer);

    EXPECT_TRUE (meter.checkNewDataFlag());
    // The meter has one channel: the chosen input after gain, not both inputs.
    EXPECT_EQ (meter.getNumChannels(), 1);
    // The peak is the single 0.2 sample at +12 dB: 0.2 * 10^0.6 ≈ 0.796; the 0.9 on the unused
    // right input never reaches the meter.
    EXPECT_NEAR (meter.getMaxOverallLevel (0), 0.2f * std::pow (10.0f, 0.6f), 1e-5f);
    // 0.796 is below full scale, so no clip.
    EXPECT_FALSE (meter.getClipFlag (0));

    // The overall maximum holds the largest peak until its reader clears it.
    meter.resetNewDataFlag();
    auto quiet = constantBuffer ({ 0.01f, 0.0f });
    process (processor, quiet);
    EXPECT_TRUE (meter.checkNewDataFlag());
    // The quiet block peaks at 0.01 * 3.98, lower, so the earlier maximum is kept.
    EXPECT_NEAR (meter.getMaxOverallLevel (0), 0.2f * std::pow (10.0f, 0.6f), 1e-5f);
    meter.clearMaxNum (0);
    EXPECT_EQ (meter.getMaxOverallLevel (0), 0.0f);

    // Input is still at +12 dB: 0.5 * 3.98 ≈ 1.99 is above full scale, so the clip flag is set.
    auto hot = constantBuffer ({ 0.5f, 0.0f });
    process (processor, hot);
    EXPECT_TRUE (meter.getClipFlag (0));
}

TEST (BlockPath, ReverbMixesWetAndDryAndFxTakesItOut)
{
    struct Case { const char* name; float mix; bool fx; bool dryAtStart; };
    const Case cases[] = {
        { "mix 0 is the dry signal at unity", 0.0f, false, true },
        { "mix 1 is the wet signal alone", 1.0f, false, false },
        { "fx on skips the reverb", 1.0f, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SpineProcessor processor;
        setParameter (processor, "effects_reverb_on", 1.0f);
        setParameter (processor, "effects_reverb_mix", c.mix);
        setParameter (processor, "fx", c.fx ? 1.0f : 0.0f);

        // The reverb ramps its gains over its first 10 ms: settle on silence first.
        juce::AudioBuffer<float> buffer (2, 4096);
        buffer.clear();
        process (processor, buffer);

        // The impulse: a single 0.5 sample at the start of the left channel.
        buffer.clear();
        buffer.setSample (0, 0, 0.5f);
        process (processor, buffer);

        // The reverb's tail starts after its delay lines; the first sample is the dry part.
        EXPECT_NEAR (buffer.getSample (0, 0), c.dryAtStart ? 0.5f : 0.0f, 1e-6f);
        EXPECT_NEAR (buffer.getSample (1, 0), c.dryAtStart ? 0.5f : 0.0f, 1e-6f);

        // Magnitude of the left samples from 1 onward: the tail must be silent when the reverb is
        // bypassed or fully dry, and non-zero otherwise.
        const auto tail = buffer.getMagnitude (0, 1, buffer.getNumSamples() - 1);
        if (c.fx || c.mix == 0.0f)
            EXPECT_EQ (tail, 0.0f);
        else
            EXPECT_GT (tail, 0.0f);
    }
}
