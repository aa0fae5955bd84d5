/*
 * Inline helpers for tests that drive a TorvoAudioProcessor directly. They prepare it, set and
 * read parameters in plain units, run one silent stereo block, and turn state into binary blobs
 * and XML and back. They also install two amp models and make a temporary file under the user's
 * home folder. The blob helpers use JUCE's copyXmlToBinary and getXmlFromBinary, so they
 * round-trip with getStateInformation and setStateInformation.
 */
#pragma once

// Helpers of the second edition's tests.

#include "TestDefinitions.h"
#include "TorvoAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace KelpinTest
{
    inline void prepare (TorvoAudioProcessor& processor, double rate = 48000.0, int blockSize = 256)
    {
        // Sets the reported rate and block size first, so getSampleRate and getBlockSize agree
        // with what prepareToPlay receives.
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    inline void setPlain (TorvoAudioProcessor& processor, const char* id, float value)
    {
        // The id must name an existing parameter. The plain value is mapped into 0..1 by the
        // parameter's own range, so on a range of 0 to 2 the value 2 becomes 1, and the host is
        // notified as for a user edit.
        auto* parameter = processor.getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    inline float plainValue (TorvoAudioProcessor& processor, const char* id)
    {
        // The raw value is in plain units, so it compares directly with what setPlain was given.
        return processor.getValueTreeState().getRawParameterValue (id)->load();
    }

    inline void runBlock (TorvoAudioProcessor& processor, int numSamples = 256)
    {
        // The block is cleared two-channel silence; the tests look only at the stages' state after
        // it.
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    inline juce::MemoryBlock stateOf (TorvoAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    inline std::unique_ptr<juce::XmlElement> stateXml (TorvoAudioProcessor& processor)
    {
        const auto block = stateOf (processor);
        // getXmlFromBinary returns null for a blob it cannot read, which is why callers assert the
        // result.
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    inline juce::MemoryBlock wrap (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    inline void restore (TorvoAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Two amp models, "Alpha" and "Beta", each with presets "P0" and "P1".
    inline void giveAmps (TorvoAudioProcessor& processor)
    {
        // Builds fresh amps on each call, so processors never share models.
        std::vector<std::shared_ptr<SoundSettings>> amps;

        for (const auto* name : { "Alpha", "Beta" })
        {
            auto amp = makeAmp (name);
            for (const auto* preset : { "P0", "P1" })
                amp->presets.push_back (makePreset (preset, { { "drive", 0.25 } }));
            amps.push_back (amp);
        }

        useAmps (processor, amps);
    }

    // A file in a fresh folder of the test home, removed with the object.
    struct HomeFile
    {
        // getNonexistentChildFile picks an unused name starting with "cabinets", so several
        // HomeFile objects get separate folders. The default content is just the text RIFF.
        explicit HomeFile (const juce::String& name, const juce::String& content = "RIFF")
            : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getNonexistentChildFile ("cabinets", "", false))
        {
            folder.createDirectory();
            file = folder.getChildFile (name);
            file.replaceWithText (content);
        }

        // Deletes the whole folder, so the file no longer exists once the object leaves scope.
        ~HomeFile() { folder.deleteRecursively(); }

        juce::File folder, file;
    };
}
