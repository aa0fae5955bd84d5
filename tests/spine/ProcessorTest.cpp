/*
 * Checks what the processor reports to a host: name, MIDI and program answers, buses, and the tail
 * length as the delay and reverb settings change. It also checks which bus layouts it accepts, the
 * banner it prints on construction, and when prepareToPlay builds the pedal and amp graphs.
 * Rebuilds are detected by comparing each graph's node addresses before and after a preparation.
 * The graphs stay empty until the first preparation. A preparation without input channels builds
 * nothing, but it still stores the rate and block size.
 */
#include "TorvoAudioProcessor.h"

#include <gtest/gtest.h>
#include <cmath>
#include <regex>

namespace
{
    using Layout = juce::AudioProcessor::BusesLayout;

    // One input bus and one output bus, the shape checkBusesLayoutSupported is asked about below.
    Layout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        Layout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    }

    // Only these addresses are compared later; the test never dereferences them after a following
    // preparation.
    std::vector<juce::AudioProcessorGraph::Node*> nodesOf (juce::AudioProcessorGraph& graph)
    {
        std::vector<juce::AudioProcessorGraph::Node*> nodes;
        for (auto* node : graph.getNodes())
            nodes.push_back (node);
        return nodes;
    }
}

TEST (Processor, AnswersTheHost)
{
    TorvoAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Torvo - Vintor Q");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    const auto& amp = *processor.getCurrentSoundSettings();
    // currentPreset is an atomic index into presets; the single program is named after that
    // preset.
    EXPECT_EQ (processor.getProgramName (0), amp.presets[(size_t) amp.currentPreset.load()]->name);  // the one program is the current preset
    EXPECT_TRUE (processor.getProgramName (0).isNotEmpty());
    // Index 1 lies past the single program, so its name is empty.
    EXPECT_TRUE (processor.getProgramName (1).isEmpty());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (Processor, TheTailCoversTheDelayAndTheReverbAsSet)
{
    TorvoAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    // Each call first turns fx, delay and reverb off, so the switches start alike. Times, feedback
    // and mixes carry over from earlier calls.
    const auto tailWith = [&] (std::initializer_list<std::pair<const char*, float>> values)
    {
        for (const auto* id : { "fx", "effects_dly_on", "effects_reverb_on" })
            processor.getValueTreeState().getParameter (id)->setValueNotifyingHost (0.0f);
        for (const auto& [id, value] : values)
            processor.getValueTreeState().getParameter (id)->setValueNotifyingHost (value);
        return processor.getTailLengthSeconds();
    };

    const auto longestDelay = tailWith ({ { "effects_dly_on", 1.0f }, { "effects_dly_time", 1.0f },
                                          { "effects_dly_fb", 1.0f }, { "effects_dly_mix", 1.0f } });
    const auto largestRoom = tailWith ({ { "effects_reverb_on", 1.0f }, { "effects_reverb_time", 1.0f },
                                         { "effects_reverb_mix", 1.0f } });
    // Delay time, feedback and mix, and reverb time and mix, are all still 1 from the two calls
    // above, so this is the longest delay and the largest room together.
    const auto both = tailWith ({ { "effects_dly_on", 1.0f }, { "effects_reverb_on", 1.0f } });

    EXPECT_EQ (tailWith ({}), 0.0);
    // With fx on the tail reads 0, even though delay and reverb are switched on.
    EXPECT_EQ (tailWith ({ { "fx", 1.0f }, { "effects_dly_on", 1.0f }, { "effects_reverb_on", 1.0f } }), 0.0);
    EXPECT_GT (longestDelay, 100.0);
    EXPECT_TRUE (std::isfinite (longestDelay));
    EXPECT_GT (largestRoom, 15.0);
    EXPECT_GT (both, longestDelay);   // the reverb rings on after the last echo
    // Only the reverb time drops, from 1 to 0.2; its mix stays at 1.
    EXPECT_LT (tailWith ({ { "effects_reverb_on", 1.0f }, { "effects_reverb_time", 0.2f } }), largestRoom);
    // Feedback drops from 1 to 0.5, with the delay time and mix still at 1.
    EXPECT_LT (tailWith ({ { "effects_dly_on", 1.0f }, { "effects_dly_fb", 0.5f } }), longestDelay);
}

TEST (Processor, AcceptsOnlyTheThreeBusLayouts)
{
    TorvoAudioProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto off = juce::AudioChannelSet::disabled();

    struct Case { juce::AudioChannelSet in, out; bool supported; };
    // Only stereo to stereo, mono to stereo and mono to mono pass. A disabled bus, or more
    // channels than stereo on either side, fails.
    const Case cases[] = {
        { stereo, stereo, true }, { mono, stereo, true }, { mono, mono, true },
        { stereo, mono, false }, { off, stereo, false }, { stereo, off, false }, { off, off, false },
        { juce::AudioChannelSet::createLCR(), stereo, false }, { mono, juce::AudioChannelSet::quadraphonic(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (makeLayout (c.in, c.out)), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (Processor, PrintsTheBuildBannerOnConstruction)
{
    // The processor is built and destroyed inside the block while stderr is captured, so the
    // output holds all it prints in both.
    testing::internal::CaptureStderr();
    { TorvoAudioProcessor processor; }
    const auto output = testing::internal::GetCapturedStderr();

    // regex_match needs the whole output to be one line: the name, the version, then a month
    // abbreviation, a space-padded day, a four-digit year and a time, ending in one newline.
    const std::regex banner (R"(Torvo - Vintor Q: 1\.0\.2 - (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] [0-9]{4} - [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\n)");
    EXPECT_TRUE (std::regex_match (output, banner)) << output;
}

TEST (Processor, GraphsStayEmptyUntilTheFirstPreparation)
{
    TorvoAudioProcessor processor;
    EXPECT_EQ (processor.getPedalGraph().getNumNodes(), 0);
    EXPECT_EQ (processor.getAmpGraph().getNumNodes(), 0);

    processor.prepareToPlay (48000.0, 256);
    EXPECT_GT (processor.getPedalGraph().getNumNodes(), 0);
    EXPECT_GT (processor.getAmpGraph().getNumNodes(), 0);
    EXPECT_EQ (processor.getPedalGraph().getSampleRate(), 48000.0);
    EXPECT_EQ (processor.getAmpGraph().getBlockSize(), 256);
    // The amp graph runs one channel in and out, though the processor has two.
    EXPECT_EQ (processor.getAmpGraph().getTotalNumInputChannels(), 1);
    EXPECT_EQ (processor.getAmpGraph().getTotalNumOutputChannels(), 1);
}

TEST (Processor, RebuildsOnlyWhenTheIntegerRateOrTheBlockSizeChanges)
{
    struct Step { double rate; int block; bool rebuilds; };
    // Example: 48000.25 and 48000.75 both have the integer part 48000, so the second step keeps
    // the graphs.
    const Step steps[] = {
        { 48000.25, 256, true },   // first call always builds
        { 48000.75, 256, false },  // same integer rate
        { 48000.0, 256, false },
        { 44100.0, 256, true },
        { 44100.0, 128, true },
        { 44100.0, 128, false },
        { 44100.0, 0, true },      // a block size of 0 still rebuilds
        { 44100.0, 0, false },
    };

    TorvoAudioProcessor processor;
    std::vector<juce::AudioProcessorGraph::Node*> pedal, amp;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.rate) + " / " + juce::String (step.block));
        processor.prepareToPlay (step.rate, step.block);
        const auto newPedal = nodesOf (processor.getPedalGraph());
        const auto newAmp = nodesOf (processor.getAmpGraph());
        // A rebuilt graph shows up as a different list of node addresses.
        EXPECT_EQ (newPedal != pedal, step.rebuilds);
        EXPECT_EQ (newAmp != amp, step.rebuilds);
        pedal = newPedal;
        amp = newAmp;
    }
}

TEST (Processor, WithoutAnInputChannelStoresTheConfigurationAndBuildsNothing)
{
    // A host may run the processor without inputs; the layouts it accepts never disable them.
    struct InputlessProcessor : TorvoAudioProcessor
    {
        // Accepting every layout lets setPlayConfigDetails disable the inputs, which the
        // processor's own check refuses.
        bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    } processor;

    processor.setPlayConfigDetails (0, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    // With no input channel prepareToPlay builds no amp graph.
    EXPECT_EQ (processor.getAmpGraph().getNumNodes(), 0);

    // The same rate and size later do not rebuild, even with an input again.
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    // The rate and block size match the stored ones, so nothing is built although there is an
    // input again.
    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor.getAmpGraph().getNumNodes(), 0);

    // Only the new block size makes this preparation build the graph.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_GT (processor.getAmpGraph().getNumNodes(), 0);
}
