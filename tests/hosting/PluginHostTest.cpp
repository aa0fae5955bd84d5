// Loads the built "Torvo - Kelpin" VST3 and LV2 through JUCE's own plug-in hosting, the way a
// host does: scan, instantiate, read the parameters, play at several rates and block sizes while
// automating, save and restore the state, open the editor, release.
#include "HostedPlugin.h"
#include "ScreenGrab.h"
#include "TestSignals.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

using namespace HostedPlugin;

namespace
{
    // How many pixels of an area of the open editor change while `change` runs.
    template <typename Change>
    int pixelsChangedBy (juce::Component& editor, juce::Rectangle<int> area, Change&& change)
    {
        const auto onScreen = area + editor.getScreenPosition();
        const auto grab = [&] { return grabScreen (onScreen.getX(), onScreen.getY(), onScreen.getWidth(), onScreen.getHeight()); };
        const auto before = grab();
        change();
        pumpMessages (400);
        const auto after = grab();

        int changed = 0;
        for (size_t i = 0; i < juce::jmin (before.size(), after.size()); ++i)
            changed += before[i] != after[i] ? 1 : 0;
        return before.empty() ? -1 : changed;
    }
}

TEST_P (HostedKelpin, ScanDescribesTheEdition)
{
    EXPECT_EQ (description.manufacturerName, "Orvel Soniks");
    if (juce::String (GetParam().name) == "VST3")
        EXPECT_EQ (description.version, "1.0.2"); // JUCE's LV2 scan reads no version
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);

    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), productName);
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    // The first preset's reverb rings on; JUCE's LV2 hosting knows of no tail.
    if (juce::String (GetParam().name) == "VST3")
        EXPECT_GT (plugin->getTailLengthSeconds(), 1.0);
    else
        EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
}

TEST_P (HostedKelpin, ParametersAreTheEditionsLayout)
{
    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    const auto& parameters = plugin->getParameters();

    // The format adds the wrapper's own bypass after the processor's parameters.
    ASSERT_EQ (parameters.size(), (int) kelpinLayout.size() + 1);

    std::map<juce::String, juce::AudioProcessorParameter*> byName;
    for (auto* parameter : parameters)
        byName[parameter->getName (64)] = parameter;

    for (size_t i = 0; i < kelpinLayout.size(); ++i)
    {
        const auto found = byName.find (kelpinLayout[i].name);
        ASSERT_NE (found, byName.end()) << kelpinLayout[i].name;
        EXPECT_NEAR (found->second->getDefaultValue(), kelpinLayout[i].defaultValue, 1.0e-6f) << kelpinLayout[i].name;
        if (GetParam().keepsOrder)
            EXPECT_EQ (parameters[(int) i], found->second) << kelpinLayout[i].name << " is not parameter " << i;
    }
    juce::StringArray extra;
    for (auto* parameter : parameters)
        if (std::none_of (kelpinLayout.begin(), kelpinLayout.end(),
                          [&] (const auto& p) { return parameter->getName (64) == p.name; }))
            extra.add (parameter->getName (64));
    EXPECT_EQ (extra, juce::StringArray (GetParam().bypassName)) << extra.joinIntoString (", ");
    if (GetParam().keepsOrder)
        EXPECT_EQ (parameters.getLast()->getName (64), GetParam().bypassName);
}

TEST_P (HostedKelpin, PlaysAtEveryRateAndBlockSizeWhileEveryParameterIsAutomated)
{
    constexpr int maxBlock = 2048;

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto plugin = instantiate (rate, maxBlock);
        ASSERT_NE (plugin, nullptr);
        plugin->enableAllBuses();
        plugin->prepareToPlay (rate, maxBlock);

        juce::Random random (7);
        const auto guitar = guitarSignal (rate, 2.0);

        // The first preset as loaded: the amp sounds.
        const auto plainPeak = playUntilAudible (*plugin, guitar, maxBlock, random);
        ASSERT_GE (plainPeak, 0.0f) << "non-finite output";
        EXPECT_GT (plainPeak, 0.01f);

        // Every parameter moves every block, each at its own pace, with jumps now and then.
        auto& parameters = plugin->getParameters();
        const auto peak = play (*plugin, guitar, maxBlock, random, [&] (int block)
        {
            for (int i = 0; i < parameters.size(); ++i)
            {
                if (parameters[i]->getName (64) == GetParam().bypassName)
                    continue;
                const auto sweep = 0.5f + 0.5f * std::sin (0.05f * (float) block * (1.0f + 0.13f * (float) i));
                parameters[i]->setValue (block % 37 == i ? random.nextFloat() : sweep);
            }
        });
        EXPECT_GE (peak, 0.0f) << "non-finite output";

        plugin->releaseResources();
    }
}

TEST_P (HostedKelpin, StateRestoresExactlyIntoASecondInstance)
{
    constexpr int block = 256;
    auto first = instantiate (48000.0, block);
    ASSERT_NE (first, nullptr);
    first->prepareToPlay (48000.0, block);

    // Values on the parameters' 0.01 grid (the switches on or off), different from the defaults.
    auto& parameters = first->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        if (parameters[i]->getName (64) == GetParam().bypassName)
            continue;
        const auto steps = parameters[i]->getNumSteps();
        const auto value = steps == 2 ? (float) (i % 2) : (float) ((i * 7) % 100 + 1) / 100.0f;
        parameters[i]->setValue (value);
    }

    // The plug-in takes host changes with the next block.
    juce::Random random (3);
    play (*first, guitarSignal (48000.0, 0.2), block, random);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    auto second = instantiate (48000.0, block);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    second->prepareToPlay (48000.0, block);
    play (*second, guitarSignal (48000.0, 0.2), block, random);

    auto& restored = second->getParameters();
    ASSERT_EQ (restored.size(), parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_FLOAT_EQ (restored[i]->getValue(), parameters[i]->getValue()) << parameters[i]->getName (64);

    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, saved);

    first->releaseResources();
    second->releaseResources();
}

TEST_P (HostedKelpin, EditorOpensInAWindowAndClosesWhilePlaying)
{
    constexpr int block = 512;
    auto plugin = instantiate (48000.0, block);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, block);

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1200);
        EXPECT_EQ (editor->getHeight(), 600);

        juce::DocumentWindow window (productName, juce::Colours::black, 0);
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        pumpMessages (300);

        // The edition's own panel: its depth knob and cabinet switch follow the host; the other
        // edition's panel has other controls at these places. (JUCE's LV2 hosting shows the
        // editor's window without the plug-in's drawing here, so only the VST3 is looked at.)
        auto& parameters = plugin->getParameters();
        std::map<juce::String, juce::AudioProcessorParameter*> byName;
        for (auto* parameter : parameters)
            byName[parameter->getName (64)] = parameter;
        ASSERT_TRUE (byName.count ("Depth") == 1 && byName.count ("Cab Sim") == 1);

        // The plug-in takes host changes with the next block.
        juce::Random random (5);
        const auto setFromHost = [&] (const char* name, float value)
        {
            byName[name]->setValue (value);
            play (*plugin, guitarSignal (48000.0, 0.05), block, random);
        };

        setFromHost ("Depth", 0.0f);
        setFromHost ("Cab Sim", 0.0f);
        pumpMessages (300);

        if (juce::String (GetParam().name) == "VST3")
        {
            EXPECT_GT (pixelsChangedBy (*editor, { 620, 450, 70, 70 }, [&] { setFromHost ("Depth", 1.0f); }), 20)
                << "depth knob";
            EXPECT_GT (pixelsChangedBy (*editor, { 795, 464, 40, 40 }, [&] { setFromHost ("Cab Sim", 1.0f); }), 20)
                << "cabinet switch";
            EXPECT_EQ (pixelsChangedBy (*editor, { 300, 300, 100, 60 }, [&] { setFromHost ("Depth", 0.5f); }), 0)
                << "away from the knob";
        }

        // Host automation reaches the open editor while audio plays.
        const auto peak = play (*plugin, guitarSignal (48000.0, 0.5), block, random, [&] (int b)
        {
            parameters[2]->setValue ((float) (b % 10) / 10.0f);
            pumpMessages (1);
        });
        EXPECT_GE (peak, 0.0f);
        pumpMessages (200);

        window.clearContentComponent();
        editor.reset();
        pumpMessages (100);
    }

    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedKelpin, ::testing::Values (vst3Case(), lv2Case()), formatName);

// The longest tail a host can set: the delay at full feedback and time, the largest room, all
// wet. After a hot guitar the output falls below -80 dBFS within the tail the VST3 reports; while
// fx takes the delay and the reverb out it reports none.
TEST (HostedKelpinVst3, TheReportedTailCoversTheLongestEchoes)
{
    constexpr double rate = 44100.0;
    constexpr int block = 1024;
    auto format = makeFormat ("VST3");
    juce::OwnedArray<juce::PluginDescription> types;
    for (const auto& path : format->searchPathsForPlugins (juce::FileSearchPath (vst3Case().searchFolder), true, false))
        format->findAllTypesForFile (types, path);
    ASSERT_FALSE (types.isEmpty());

    juce::String error;
    auto plugin = format->createInstanceFromDescription (*types[0], rate, block, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (rate, block);

    std::map<juce::String, juce::AudioProcessorParameter*> byName;
    for (auto* parameter : plugin->getParameters())
        byName[parameter->getName (64)] = parameter;

    // The amp sounds first (its responses load), with fx taking the delay and reverb out.
    byName["FX"]->setValue (1.0f);
    juce::Random random (9);
    ASSERT_GT (playUntilAudible (*plugin, guitarSignal (rate, 0.5), block, random), 0.01f);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);

    for (const auto* name : { "Delay On", "Delay Time", "Delay Feedback", "Delay Mix",
                              "Reverb On", "Reverb Time", "Reverb Tone", "Reverb Mix" })
        byName[name]->setValue (1.0f);
    byName["FX"]->setValue (0.0f);

    // The plug-in takes host changes within a few blocks.
    play (*plugin, juce::AudioBuffer<float> (1, (int) (0.2 * rate)), block, random);
    pumpMessages (50);

    const auto tail = plugin->getTailLengthSeconds();
    ASSERT_TRUE (std::isfinite (tail));
    EXPECT_GT (tail, 100.0);

    const auto guitar = TestSignals::humbuckerDi (rate);
    const auto played = juce::jmin (guitar.getNumSamples(), (int) (2.0 * rate));
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    auto lastAudible = 0;
    const auto length = played + (int) ((tail + 5.0) * rate);
    for (int start = 0; start < length; start += block)
    {
        const auto n = juce::jmin (block, length - start);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        if (start < played)
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, guitar, 0, start, juce::jmin (n, played - start));
        plugin->processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < n; ++i)
                if (std::abs (buffer.getSample (channel, i)) >= 1.0e-4f)
                    lastAudible = start + i + 1;
    }

    const auto measured = (lastAudible - played) / rate;
    EXPECT_LE (measured, tail);
    EXPECT_GT (measured, 0.3 * tail);   // the echoes ran long, as the settings ask
    EXPECT_EQ (plugin->getTailLengthSeconds(), tail);

    plugin->releaseResources();
}

// Layouts a host may ask of the VST3: mono or stereo guitar in, stereo out (and mono/mono).
TEST (HostedKelpinVst3, AcceptsTheEditionsBusLayouts)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    for (const auto& path : format.searchPathsForPlugins (juce::FileSearchPath (vst3Case().searchFolder), true, false))
        format.findAllTypesForFile (types, path);
    ASSERT_FALSE (types.isEmpty());

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    struct Layout
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };

    for (const auto& layout : { Layout { stereo, stereo, true }, Layout { mono, stereo, true },
                                Layout { mono, mono, true }, Layout { stereo, mono, false } })
    {
        SCOPED_TRACE ((layout.in.getDescription() + " in, " + layout.out.getDescription() + " out").toStdString());
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout.in);
        buses.outputBuses.add (layout.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (buses), layout.accepted);

        if (! layout.accepted)
            continue;

        ASSERT_TRUE (plugin->setBusesLayout (buses));
        plugin->prepareToPlay (48000.0, 256);
        juce::Random random (11);
        EXPECT_GT (playUntilAudible (*plugin, guitarSignal (48000.0, 0.5), 256, random), 0.01f);
        plugin->releaseResources();
    }
}
