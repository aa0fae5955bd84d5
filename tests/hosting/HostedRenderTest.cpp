// A host renders the built VST3 and LV2 faster than real time, as an export, a freeze or a bounce
// does, both with and without telling the plug-in so: from a fresh instance, with no wait, in
// uneven blocks. The result is what the render tool gives, an amp change in the middle is silent
// for exactly 200 ms of audio, and a restore of the plug-in's own state changes nothing.
#include "HostedPlugin.h"
#include "OfflineRenderCheck.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cctype>
#include <cstring>
#include <functional>

using namespace HostedPlugin;
using namespace OfflineRenderCheck;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int maxBlock = 256;

    // A host's uneven blocks, none larger than it announced.
    const std::vector<int> blockSizes { 256, 17, 256, 1, 200, 256, 64, 255 };

    // Plays the mono signal (on every input) through the plug-in in the block sizes above,
    // repeated; a block starts at every mark, and atMark (mark) runs before it.
    juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& signal,
                                   const std::vector<int>& marks = {}, const std::function<void (int)>& atMark = {})
    {
        const auto inputs = plugin.getTotalNumInputChannels();
        const auto outputs = plugin.getTotalNumOutputChannels();
        juce::AudioBuffer<float> block (juce::jmax (inputs, outputs), maxBlock), out (outputs, signal.getNumSamples());
        juce::MidiBuffer midi;
        size_t sizeIndex = 0;

        for (int position = 0; position < signal.getNumSamples();)
        {
            auto size = juce::jmin (blockSizes[sizeIndex++ % blockSizes.size()], signal.getNumSamples() - position);

            for (const auto mark : marks)
            {
                if (mark == position && atMark)
                    atMark (mark);
                else if (mark > position)
                    size = juce::jmin (size, mark - position);
            }

            block.setSize (block.getNumChannels(), size, false, false, true);
            block.clear();

            for (int channel = 0; channel < inputs; ++channel)
                block.copyFrom (channel, 0, signal, 0, position, size);

            plugin.processBlock (block, midi);

            for (int channel = 0; channel < outputs; ++channel)
                out.copyFrom (channel, position, block, channel, 0, size);

            position += size;
        }

        return out;
    }

    // The host's state with `from` replaced by `to` (of the same length) in the plug-in's own
    // state, which either format carries as one JUCE base-64 text. Empty when it is not found.
    juce::MemoryBlock withProcessorStateEdited (const juce::MemoryBlock& hostState, const std::string& from,
                                                const std::string& to)
    {
        static const std::string alphabet (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");
        const auto isCode = [] (char c) { return c != 0 && alphabet.find (c) != std::string::npos; };
        std::string bytes (static_cast<const char*> (hostState.getData()), hostState.getSize());

        for (size_t start = 0; start < bytes.size() && from.size() == to.size(); ++start)
        {
            if (! std::isdigit ((unsigned char) bytes[start]) || (start > 0 && isCode (bytes[start - 1])))
                continue;

            auto end = start;
            while (end < bytes.size() && isCode (bytes[end]))
                ++end;

            const auto token = bytes.substr (start, end - start);
            juce::MemoryBlock block;

            if (! block.fromBase64Encoding (token) || block.getSize() < 8 || std::memcmp (block.getData(), "VC2!", 4) != 0)
                continue;

            std::string state (static_cast<const char*> (block.getData()), block.getSize());
            const auto at = state.find (from);

            if (at == std::string::npos)
                return {};

            state.replace (at, from.size(), to);
            const auto replaced = juce::MemoryBlock (state.data(), state.size()).toBase64Encoding().toStdString();

            if (replaced.size() != token.size())
                return {};

            bytes.replace (start, token.size(), replaced);
            return { bytes.data(), bytes.size() };
        }

        return {};
    }

    class HostedRender : public HostedKelpin
    {
    protected:
        std::unique_ptr<juce::AudioPluginInstance> freshInstance (bool nonRealtime)
        {
            auto plugin = instantiate (rate, maxBlock);

            if (plugin != nullptr)
            {
                plugin->setNonRealtime (nonRealtime);
                plugin->prepareToPlay (rate, maxBlock);
            }

            return plugin;
        }
    };
}

TEST_P (HostedRender, AFreshInstanceRendersWhatTheRenderToolGivesFromTheFirstBlock)
{
    expectRendersAsTheToolDoes (TORVO_RENDER_TOOL, rate, [&] (const juce::AudioBuffer<float>& signal, bool nonRealtime)
    {
        auto plugin = freshInstance (nonRealtime);
        return plugin != nullptr ? play (*plugin, signal) : juce::AudioBuffer<float>();
    });
}

TEST_P (HostedRender, AnAmpChangeInTheMiddleIsSilentForExactly200MsOfAudio)
{
    // The old model fades out over one prepared block, then the mute starts; the guitar starts
    // with the mute, after a second of silence: without a mute it would sound at once.
    constexpr int changeAt = 48000;
    constexpr int muteStart = changeAt + maxBlock;
    const auto signal = afterSilence (guitar (rate, 1.5), muteStart);
    ASSERT_GT (peak (signal, muteStart, 480), 0.01f);

    for (const auto nonRealtime : { false, true })
    {
        SCOPED_TRACE (speedName (nonRealtime));
        auto plugin = freshInstance (nonRealtime);
        ASSERT_NE (plugin, nullptr);

        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        const auto otherAmp = withProcessorStateEdited (state, "AmpNr=\"0\"", "AmpNr=\"1\"");
        ASSERT_GT (otherAmp.getSize(), 0u) << "no amp number in the state";

        const auto out = play (*plugin, signal, { changeAt }, [&] (int)
        {
            plugin->setStateInformation (otherAmp.getData(), (int) otherAmp.getSize());
        });

        expectSilentFor200Ms (out, muteStart, rate);
        plugin->releaseResources();
    }
}

TEST_P (HostedRender, RestoringItsOwnStateWhileASinePlaysChangesNoSample)
{
    const auto signal = sine (rate, 2.0, 220.0, 0.25f);

    for (const auto nonRealtime : { false, true })
    {
        SCOPED_TRACE (speedName (nonRealtime));
        auto plain = freshInstance (nonRealtime);
        auto restored = freshInstance (nonRealtime);
        ASSERT_TRUE (plain != nullptr && restored != nullptr);

        const auto reference = play (*plain, signal);
        const auto out = play (*restored, signal, { 24000, 48000, 48017, 72000 }, [&] (int)
        {
            juce::MemoryBlock state;
            restored->getStateInformation (state);
            restored->setStateInformation (state.getData(), (int) state.getSize());
        });

        EXPECT_GT (peak (reference, 24000, 48000), 0.01f);
        EXPECT_LT (largestDifferenceDecibels (out, reference), -90.0);
        plain->releaseResources();
        restored->releaseResources();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedRender, ::testing::Values (vst3Case(), lv2Case()), formatName);
