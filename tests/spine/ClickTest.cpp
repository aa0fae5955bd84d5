// Fast moves do not click: a knob stepped across its range within one block, a switch toggled,
// a preset or an amp change, each heard on a steady sine, give no more high-frequency energy
// than the steady sound either side.
#include "Edition.h"
#include "TorvoAudioProcessor.h"

#include "SignalMeasure.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr double allowedDb = 3.0;

    // A processor playing a 220 Hz sine at -6 dBFS, block by block, into a recording.
    struct SinePlayer
    {
        explicit SinePlayer (bool nonRealtime = false)
        {
            processor.setNonRealtime (nonRealtime);
            processor.setRateAndBufferSizeDetails (rate, blockSize);
            processor.prepareToPlay (rate, blockSize);
        }

        bool has (const char* id) { return processor.getValueTreeState().getParameter (id) != nullptr; }

        void set (const char* id, float value)
        {
            auto* parameter = processor.getValueTreeState().getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        void play (double seconds)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;
            const auto numBlocks = (int) std::ceil (seconds * rate / blockSize);

            for (int b = 0; b < numBlocks; ++b)
            {
                for (int i = 0; i < blockSize; ++i, ++phase)
                    block.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) phase / rate));

                block.copyFrom (1, 0, block, 0, 0, blockSize);
                processor.processBlock (block, midi);
                recorded.insert (recorded.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
            }
        }

        // Plays until the stages settle and the sound is steady, then the change, then enough
        // after it to measure: the click in dB over the steady sound, at the change and where
        // the stages finished changing (a new response cross-fades in once it is loaded and primed).
        double clickOf (const std::function<void()>& change, double after = 0.0)
        {
            for (int i = 0; i < 400 && ! processor.haveStagesSettled(); ++i)
                play (0.01);

            play (1.0);
            const auto at = (int) recorded.size();
            change();

            // The stages' settling is seen a block late: the fade ended in the block before. In
            // real time the blocks come at the device's pace meanwhile, so that a response the
            // loader thread reads lands while the sound is recorded.
            const auto blockSeconds = (double) blockSize / rate;
            play (blockSeconds);

            for (int i = 0; i < 1200 && ! processor.haveStagesSettled(); ++i)
            {
                if (! processor.isNonRealtime())
                    std::this_thread::sleep_for (std::chrono::duration<double> (blockSeconds));

                play (blockSeconds);
            }

            const auto settled = (int) recorded.size() - blockSize;
            play (0.7 + after);

            juce::AudioBuffer<float> signal (1, (int) recorded.size());
            signal.copyFrom (0, 0, recorded.data(), (int) recorded.size());
            const auto fadeStart = settled - (int) std::lround (0.05 * rate);

            auto click = SignalMeasure::clickDecibels (signal, at + (int) std::lround (after * rate), rate, blockSize);

            if (fadeStart > at + blockSize)
                click = juce::jmax (click, SignalMeasure::clickDecibels (signal, fadeStart, rate, blockSize));

            return click;
        }

        TorvoAudioProcessor processor;
        std::vector<float> recorded;
        long long phase = 0;
    };

    struct Step
    {
        const char* id;
        float from, to;
        std::vector<const char*> on;   // switches that put the knob in the path
    };

    void expectStepsAreClean (const std::vector<Step>& steps)
    {
        for (const auto& step : steps)
        {
            SinePlayer player;

            if (! player.has (step.id))
                continue;

            SCOPED_TRACE (juce::String (step.id) + " " + juce::String (step.from) + " to " + juce::String (step.to));

            for (auto* id : step.on)
                player.set (id, 1.0f);

            player.set (step.id, step.from);
            EXPECT_LE (player.clickOf ([&] { player.set (step.id, step.to); }), allowedDb);
        }
    }
}

TEST (Clicks, AKnobSteppedAcrossItsRangeWithinOneBlockDoesNotClick)
{
    std::vector<Step> steps;

    const std::vector<std::pair<const char*, std::vector<const char*>>> knobs {
        { "input", {} }, { "drive", {} }, { "master", {} }, { "output", {} },
        { "bass", {} }, { "middle", {} }, { "trebble", {} }, { "depth", {} }, { "presence", {} },
        { "effects_od_drive", { "effects_od_on" } }, { "effects_od_tone", { "effects_od_on" } },
        { "effects_od_level", { "effects_od_on" } },
        { "effects_dly_mix", { "effects_dly_on" } }, { "effects_dly_fb", { "effects_dly_on" } },
    };

    for (const auto& [id, on] : knobs)
    {
        steps.push_back ({ id, 0.0f, 1.0f, on });
        steps.push_back ({ id, 1.0f, 0.0f, on });
    }

    // A band at its middle runs no convolution: leaving it brings its response back.
    for (auto* id : { "bass", "middle", "trebble", "depth", "presence" })
    {
        steps.push_back ({ id, 0.5f, 1.0f, {} });
        steps.push_back ({ id, 0.5f, 0.0f, {} });
    }

    // A small flick.
    steps.push_back ({ "output", 0.45f, 0.55f, {} });
    steps.push_back ({ "master", 0.45f, 0.55f, {} });

    expectStepsAreClean (steps);
}

TEST (Clicks, ASwitchThatTakesAStageInOrOutCrossFades)
{
    std::vector<Step> steps;

    for (const auto& [id, on] : std::vector<std::pair<const char*, std::vector<const char*>>> {
             { "effects_od_on", {} }, { "effects_ng_on", {} }, { "effects_reverb_on", {} },
             { "effects_dly_on", {} }, { "fx", { "effects_od_on", "effects_dly_on", "effects_reverb_on" } } })
    {
        steps.push_back ({ id, 0.0f, 1.0f, on });
        steps.push_back ({ id, 1.0f, 0.0f, on });
    }

    // The second edition's cabinet switch: no cabinet and back.
    steps.push_back ({ "cabSim_type", 0.0f, 2.0f, {} });
    steps.push_back ({ "cabSim_type", 2.0f, 0.0f, {} });
    steps.push_back ({ "cabSim_type", 0.0f, 1.0f, {} });
    steps.push_back ({ "cabSim_type", 1.0f, 0.0f, {} });

    expectStepsAreClean (steps);
}

TEST (Clicks, TheCabinetOnOffChoiceCrossFades)
{
    for (const auto on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        SinePlayer player;
        player.processor.getAmpCollection().cabIrOn = ! on;
        EXPECT_LE (player.clickOf ([&] { player.processor.getAmpCollection().cabIrOn = on; }), allowedDb);
    }
}

TEST (Clicks, APresetChangeDoesNotClick)
{
    SinePlayer probe;
    const auto amp = probe.processor.getCurrentSoundSettings();
    ASSERT_NE (amp, nullptr);
    const auto numPresets = (int) amp->presets.size();

    // Presets that name another cabinet hand its response to the convolution, which cross-fades
    // to it: in real time and offline alike.
    for (const bool nonRealtime : { false, true })
    {
        for (int to = 1; to < numPresets; ++to)
        {
            SCOPED_TRACE ("preset " + juce::String (to) + (nonRealtime ? " offline" : " in real time"));
            SinePlayer player (nonRealtime);
            auto settings = player.processor.getCurrentSoundSettings();
            settings->currentPreset = 0;
            player.processor.applyCurrentPreset();

            EXPECT_LE (player.clickOf ([&]
            {
                settings->currentPreset = to;
                player.processor.applyCurrentPreset();
            }), allowedDb);
        }
    }
}

namespace
{
    // A user's cabinet file as a guitarist makes one: 24 bits at 96000 Hz, a bright decaying
    // response unlike the factory ones, in the Music folder of the (temporary) home folder.
    juce::File writeUserCabinet (double seconds)
    {
        constexpr double fileRate = 96000.0;
        const auto length = (int) (seconds * fileRate);
        juce::AudioBuffer<float> response (1, length);
        juce::Random random (42);
        auto low = 0.0f;

        for (int i = 0; i < length; ++i)
        {
            low += 0.3f * ((random.nextFloat() - 0.5f) - low);
            response.setSample (0, i, low * std::exp (-(float) i / (float) (0.04 * fileRate)));
        }

        const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Music/IRs/user cab.wav");
        file.getParentDirectory().createDirectory();
        file.deleteFile();

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), fileRate, 1, 24, {}, 0));

        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (response, 0, length);

        return file;
    }

    // The user's file chosen as the editor's cabinet control chooses it, or a factory cabinet (the
    // second edition: its own) back: the second edition's switch writes "cabSim_type" and the
    // model's file and hands the model on again; the first edition's menu sets the selection.
    void chooseCabinet (SinePlayer& player, const juce::File& userFile, bool user)
    {
        auto& processor = player.processor;
        auto& selection = processor.getAmpCollection();

        if (player.has ("cabSim_type"))
        {
            const auto settings = processor.getCurrentSoundSettings();
            settings->cabIr.overridingIrFileName = user ? userFile.getFullPathName() : juce::String();
            player.set ("cabSim_type", user ? 1.0f : 0.0f);
            processor.soundSettingsChanged (true);
            return;
        }

        if (user)
        {
            selection.customIrFilename = userFile.getFullPathName();
            selection.customIrInUse = true;
        }
        else
        {
            selection.selectedFactoryIr = 1;
            selection.customIrInUse = false;
        }

        selection.cabIrOn = true;
        processor.updateCabIr();
    }
}

// A long file too: its new response is primed over many blocks before it fades in.
TEST (Clicks, TheUsersCabinetFileComesInAndGoesWithoutAClick)
{
    for (const auto seconds : { 1.0, 5.0 })
    {
        const auto userFile = writeUserCabinet (seconds);
        ASSERT_TRUE (userFile.existsAsFile());

        for (const bool nonRealtime : { false, true })
            for (const bool toUser : { true, false })
            {
                SCOPED_TRACE (juce::String (seconds) + " s, " + (toUser ? "to the user's file" : "back from it")
                              + (nonRealtime ? " offline" : " in real time"));
                SinePlayer player (nonRealtime);
                chooseCabinet (player, userFile, ! toUser);
                EXPECT_LE (player.clickOf ([&] { chooseCabinet (player, userFile, toUser); }), allowedDb);
            }
    }
}

// Rendered offline, so that the new model's responses are in place during the mute.
TEST (Clicks, AnAmpChangeFadesBackIn)
{
    for (const auto after : { 0.0, (double) (blockSize + (int) (rate * 0.2)) / rate })
    {
        SinePlayer player (true);
        ASSERT_GT (player.processor.getAmpCollection().amps.size(), 1u);

        EXPECT_LE (player.clickOf ([&]
        {
            player.processor.getAmpCollection().currentAmpIndex = 1;
            player.processor.soundSettingsChanged (false);
        }, after), allowedDb);
    }
}

// The output knob is the last gain: 50 ms after its step the sound is the one it gives when it
// stood at its new value all along, sample for sample (rendered offline, so that both have
// their responses from the first block).
TEST (Clicks, AKnobReachesItsNewValueWithin50Ms)
{
    SinePlayer stepped (true), standing (true);
    stepped.set ("output", 0.0f);
    standing.set ("output", 1.0f);

    // Nothing after it that remembers the sound before: no delay, no reverb.
    for (auto* player : { &stepped, &standing })
        player->set ("fx", 1.0f);
    stepped.play (0.5);
    standing.play (0.5);

    const auto at = stepped.recorded.size();
    stepped.set ("output", 1.0f);
    stepped.play (0.1);
    standing.play (0.1);

    const auto from = at + (size_t) (rate * 0.05);
    ASSERT_EQ (stepped.recorded.size(), standing.recorded.size());
    EXPECT_NE (stepped.recorded[at], standing.recorded[at]);

    for (auto n = from; n < stepped.recorded.size(); ++n)
        ASSERT_EQ (stepped.recorded[n], standing.recorded[n]) << "at " << (double) (n - at) / rate * 1000.0 << " ms";
}

