// A host restores projects whose custom cabinet (the state's "CustomCabIr") names a file no
// plug-in may wait on, and renders them offline: through the built VST3 and LV2.
#include "HostedPlugin.h"
#include "HostileCabinetFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

using namespace HostedPlugin;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    class HostedCabinetFile : public HostedKelpin {};

    juce::File home()
    {
        return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    }

    // The processor's own state in a host's: VST3 keeps it, followed by the wrapper's data, in
    // the component's chunk; LV2 as a string property of its state. `edit` changes its XML.
    juce::MemoryBlock withProcessorState (const FormatCase& format, const juce::MemoryBlock& hostState,
                                          const std::function<void (juce::XmlElement&)>& edit)
    {
        const auto replaced = [&] (const juce::MemoryBlock& chunk)
        {
            auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());

            if (xml == nullptr)
                return juce::MemoryBlock();

            const auto* bytes = static_cast<const char*> (chunk.getData());
            const auto stateSize = 8 + (size_t) juce::ByteOrder::littleEndianInt (bytes + 4) + 1;
            edit (*xml);

            juce::MemoryBlock result;
            juce::AudioProcessor::copyXmlToBinary (*xml, result);
            result.append (bytes + stateSize, chunk.getSize() - juce::jmin (chunk.getSize(), stateSize));
            return result;
        };

        if (juce::String (format.name) == "VST3")
        {
            auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
            auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;
            juce::MemoryBlock chunk;

            if (component == nullptr || ! chunk.fromBase64Encoding (component->getAllSubText()))
                return {};

            component->deleteAllTextElements();
            component->addTextElement (replaced (chunk).toBase64Encoding());

            juce::MemoryBlock result;
            juce::AudioProcessor::copyXmlToBinary (*head, result);
            return result;
        }

        // The one quoted literal that decodes to a processor state.
        auto text = hostState.toString();

        for (int start = text.indexOfChar ('"'); start >= 0; start = text.indexOfChar (start + 1, '"'))
        {
            const auto end = text.indexOfChar (start + 1, '"');

            if (end < 0)
                break;

            juce::MemoryBlock chunk;
            const auto literal = text.substring (start + 1, end);

            if (chunk.fromBase64Encoding (literal)
                && juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()) != nullptr)
            {
                text = text.substring (0, start + 1) + replaced (chunk).toBase64Encoding() + text.substring (end);
                return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
            }

            start = end;
        }

        return {};
    }

    juce::MemoryBlock withCustomCabinet (const FormatCase& format, const juce::MemoryBlock& hostState, const juce::String& path)
    {
        return withProcessorState (format, hostState, [&] (juce::XmlElement& xml)
        {
            xml.deleteAllChildElementsWithTagName ("CustomCabIr");
            xml.createNewChildElement ("CustomCabIr")->setAttribute ("fileName", path);
        });
    }

    juce::String customCabinetOf (const FormatCase& format, juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        juce::String path;

        withProcessorState (format, state, [&] (juce::XmlElement& xml)
        {
            if (const auto* cabinet = xml.getChildByName ("CustomCabIr"))
                path = cabinet->getStringAttribute ("fileName");
        });

        return path;
    }

    // Prepared for processing that is not real time, as a host's export does, and one block
    // played: not in real time it waits until the plug-in's graphs have prepared their stages,
    // which they do on the plug-in's own message thread.
    void prepareOffline (juce::AudioPluginInstance& plugin)
    {
        plugin.enableAllBuses();
        plugin.setNonRealtime (true);
        plugin.prepareToPlay (rate, block);

        juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), block);
        juce::MidiBuffer midi;
        buffer.clear();
        plugin.processBlock (buffer, midi);
    }

    // What follows a restore in an offline render: one block, the amp stage's mute after a new
    // definition waited out (it runs on the clock), a few blocks of silence, then a second of
    // guitar in equal blocks. Returns the left output.
    std::vector<float> renderAfterRestore (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& guitar)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), block);
        juce::MidiBuffer midi;
        std::vector<float> output;

        const auto process = [&] (int start)
        {
            buffer.clear();

            if (start >= 0)
                for (int channel = 0; channel < plugin.getTotalNumInputChannels(); ++channel)
                    buffer.copyFrom (channel, 0, guitar, 0, start, block);

            plugin.processBlock (buffer, midi);
        };

        process (-1);
        std::this_thread::sleep_for (std::chrono::milliseconds (300));

        for (int i = 0; i < 10; ++i)
            process (-1);

        for (int start = 0; start + block <= guitar.getNumSamples(); start += block)
        {
            process (start);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }

        return output;
    }
}

TEST_P (HostedCabinetFile, ARestoreNamingAHostileCabinetFileReturnsAtOnceAndKeepsTheModelsOwnCabinet)
{
    auto plugin = instantiate (rate, block);
    auto reference = instantiate (rate, block);
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (reference, nullptr);
    prepareOffline (*plugin);
    prepareOffline (*reference);

    juce::MemoryBlock plain;
    reference->getStateInformation (plain);

    for (const auto& name : HostileCabinetFiles::make (home().getChildFile ("Music/hostile")))
    {
        SCOPED_TRACE (name.what);
        const auto state = withCustomCabinet (GetParam(), plain, name.path);
        ASSERT_GT (state.getSize(), 0u);

        EXPECT_LT (HostileCabinetFiles::millisecondsFor ([&] { plugin->setStateInformation (state.getData(), (int) state.getSize()); }),
                   HostileCabinetFiles::restoreBoundMs);

        // A name that is there stays the model's file; the stage keeps the cabinet it has.
        if (name.kind != HostileCabinetFiles::Kind::nothing)
            EXPECT_EQ (customCabinetOf (GetParam(), *plugin), name.path);
    }

    // The cabinet that plays is the model's own: as in a project that named no file.
    reference->setStateInformation (plain.getData(), (int) plain.getSize());
    const auto guitar = guitarSignal (rate, 1.0);
    const auto played = renderAfterRestore (*plugin, guitar);
    EXPECT_TRUE (played == renderAfterRestore (*reference, guitar));
    EXPECT_GT (*std::max_element (played.begin(), played.end()), 0.01f) << "it sounds";
}

TEST_P (HostedCabinetFile, OfflineRendersRightAfterARestoreThatChangesCabinetAndAmpAreIdentical)
{
    // The user's file, large enough that reading it takes a while, and the next amp model.
    const auto file = home().getChildFile ("Music/offline-cab.wav");
    {
        juce::AudioBuffer<float> response (1, 96000);
        juce::Random random (5);

        for (int i = 0; i < response.getNumSamples(); ++i)
            response.setSample (0, i, (random.nextFloat() - 0.5f) * std::exp (-(float) i / 4000.0f));

        file.getParentDirectory().createDirectory();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 96000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples());
    }

    const auto guitar = guitarSignal (rate, 1.0);
    std::vector<std::vector<float>> renders;

    for (int i = 0; i < 2; ++i)
    {
        auto plugin = instantiate (rate, block);
        ASSERT_NE (plugin, nullptr);
        prepareOffline (*plugin);

        juce::MemoryBlock plain;
        plugin->getStateInformation (plain);
        const auto state = withProcessorState (GetParam(), plain, [&] (juce::XmlElement& xml)
        {
            xml.setAttribute ("AmpNr", 1);
            xml.createNewChildElement ("CustomCabIr")->setAttribute ("fileName", file.getFullPathName());

            for (auto* parameter : xml.getChildWithTagNameIterator ("PARAM"))
                if (parameter->getStringAttribute ("id") == "cabSim_type")
                    parameter->setAttribute ("value", 1.0);
        });

        plugin->setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_EQ (customCabinetOf (GetParam(), *plugin), file.getFullPathName());
        renders.push_back (renderAfterRestore (*plugin, guitar));
    }

    EXPECT_TRUE (renders[0] == renders[1]);
    EXPECT_GT (*std::max_element (renders[0].begin(), renders[0].end()), 0.01f) << "it sounds";
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedCabinetFile, ::testing::Values (vst3Case(), lv2Case()), formatName);
