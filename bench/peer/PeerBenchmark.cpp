// Hosts the built "Torvo - Kelpin" LV2 and Debian's guitarix amplifier LV2 (gx_amp) through
// JUCE's LV2 hosting, plays the same plucked-guitar signal through each at the same rate and
// block size, and prints each one's real-time factor (seconds of audio per CPU second of the
// process) and the ratio of their costs.
//
//   tests/editor/run-with-display.sh build/bench/peer/torvo_bench_peer [--seconds S] [--repeats R] 2>/dev/null
//
// Our plug-in's message thread connects to a display, hence the private X server. The peer is
// looked up among the installed LV2s (LV2_PATH, else the system's folders).
#include "TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <ctime>
#include <iostream>
#include <memory>

namespace
{
    const juce::String ourName { "Torvo - Kelpin" };
    const juce::String peerUri { "http://guitarix.sourceforge.net/plugins/gx_amp#GUITARIX" };

    struct Found
    {
        juce::PluginDescription description;
        bool ok = false;
    };

    // Looks through an LV2 search path for one plug-in, by name or by URI (JUCE's identifier).
    Found find (juce::LV2PluginFormat& format, const juce::String& searchPath, const juce::String& name,
                const juce::String& uri)
    {
        Found result;

        for (const auto& identifier : format.searchPathsForPlugins (juce::FileSearchPath (searchPath), true, false))
        {
            if (uri.isNotEmpty() && identifier != uri)
                continue;

            juce::OwnedArray<juce::PluginDescription> types;
            format.findAllTypesForFile (types, identifier);

            for (auto* type : types)
                if (uri.isNotEmpty() || type->name == name)
                {
                    result.description = *type;
                    result.ok = true;
                    return result;
                }
        }

        return result;
    }

    // CPU time of the whole process: work a plug-in hands to threads of its own counts too.
    double cpuSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
        return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
    }

    void setParameter (juce::AudioPluginInstance& plugin, const juce::String& name, float normalised)
    {
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (64) == name)
                parameter->setValueNotifyingHost (normalised);
    }

    // Plays `input` through the plug-in in blocks of `block` (the input on every input channel).
    void play (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int block,
               juce::AudioBuffer<float>& buffer)
    {
        const auto inputs = plugin.getTotalNumInputChannels();
        juce::MidiBuffer midi;

        for (int position = 0; position + block <= input.getNumSamples(); position += block)
        {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                if (channel < inputs)
                    buffer.copyFrom (channel, 0, input, 0, position, block);
                else
                    buffer.clear (channel, 0, block);
            }

            plugin.processBlock (buffer, midi);
        }
    }

    struct Measured
    {
        double realtime = 0.0;   // best of the repeats
        float peak = 0.0f;
        juce::String error;
    };

    Measured measure (juce::LV2PluginFormat& format, const juce::PluginDescription& description, bool ours,
                      double rate, int block, double seconds, int repeats)
    {
        Measured result;
        auto plugin = format.createInstanceFromDescription (description, rate, block, result.error);

        if (plugin == nullptr)
            return result;

        // Ours with the full chain of the chain benchmark: every pedal and effect on, master above
        // the middle, the amp model's own cabinet. The peer as it comes.
        if (ours)
        {
            for (auto* name : { "NG on", "OD on", "Delay On", "Reverb On" })
                setParameter (*plugin, name, 1.0f);
            setParameter (*plugin, "Master", 0.8f);
        }

        plugin->enableAllBuses();
        plugin->setRateAndBufferSizeDetails (rate, block);
        plugin->prepareToPlay (rate, block);

        const auto channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (juce::jmax (1, channels), block);
        const auto guitar = TestSignals::pluckedStrings (rate, -6.0f);
        juce::AudioBuffer<float> input (1, (int) (rate * seconds));

        for (int done = 0; done < input.getNumSamples(); done += guitar.getNumSamples())
            input.copyFrom (0, done, guitar, 0, 0, juce::jmin (guitar.getNumSamples(), input.getNumSamples() - done));

        // Settle: responses load and the amp fades in (ours hands loads over on the message thread).
        for (int i = 0; i < 20; ++i)
        {
            juce::AudioBuffer<float> part (1, juce::jmin (input.getNumSamples(), (int) (rate / 10.0)));
            part.copyFrom (0, 0, input, 0, 0, part.getNumSamples());
            play (*plugin, part, block, buffer);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        for (int r = 0; r < repeats; ++r)
        {
            const auto start = cpuSeconds();
            play (*plugin, input, block, buffer);
            const auto used = cpuSeconds() - start;
            const auto processed = (double) (input.getNumSamples() / block * block) / rate;

            if (used > 0.0)
                result.realtime = juce::jmax (result.realtime, processed / used);

            result.peak = juce::jmax (result.peak, buffer.getMagnitude (0, 0, block));
        }

        plugin->releaseResources();
        return result;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto seconds = 10.0;
    auto repeats = 3;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);

        if (option == "--seconds")
            seconds = juce::jlimit (1.0, 600.0, juce::String (argv[i + 1]).getDoubleValue());
        else if (option == "--repeats")
            repeats = juce::jlimit (1, 100, juce::String (argv[i + 1]).getIntValue());
    }

    juce::LV2PluginFormat format;
    const auto ourFolder = juce::File (TORVO_KELPIN_LV2_BINARY).getParentDirectory().getParentDirectory();
    const auto ours = find (format, ourFolder.getFullPathName(), ourName, {});

    if (! ours.ok)
    {
        std::cout << "Our LV2 \"" << ourName << "\" was not found in " << ourFolder.getFullPathName() << "\n";
        return 1;
    }

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        std::cerr << "DISPLAY is not set: run this under tests/editor/run-with-display.sh\n";

    const auto peerPath = juce::SystemStats::getEnvironmentVariable ("LV2_PATH", "/usr/lib/lv2");
    Found peer;
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, peerUri);

        if (! types.isEmpty())
        {
            peer.description = *types.getFirst();
            peer.ok = true;
        }
        else
        {
            peer = find (format, peerPath, {}, peerUri);
        }
    }

    if (! peer.ok)
        std::cout << "The peer (" << peerUri << ") is missing from " << peerPath
                  << ": install Debian's guitarix-lv2 (scripts/setup.sh does). Our figures alone follow.\n";

    std::cout << "Input: plucked guitar, " << seconds << " s per run, best of " << repeats
              << " runs; CPU time of the process\n\n";
    std::cout << "rate    block  Torvo (x real time)  gx_amp (x real time)  cost ratio (Torvo / gx_amp)\n";

    struct Case { double rate; int block; };

    for (const auto& c : { Case { 48000.0, 256 }, Case { 48000.0, 32 }, Case { 96000.0, 256 } })
    {
        const auto our = measure (format, ours.description, true, c.rate, c.block, seconds, repeats);
        juce::String line;
        line << juce::String ((int) c.rate).paddedRight (' ', 8) << juce::String (c.block).paddedRight (' ', 7);

        if (our.realtime <= 0.0)
        {
            std::cout << line << "ours failed: " << our.error << "\n";
            continue;
        }

        line << juce::String (our.realtime, 1).paddedRight (' ', 21);

        if (peer.ok)
        {
            const auto other = measure (format, peer.description, false, c.rate, c.block, seconds, repeats);

            if (other.realtime > 0.0)
                line << juce::String (other.realtime, 1).paddedRight (' ', 22) << juce::String (other.realtime / our.realtime, 2);
            else
                line << "peer failed: " << other.error;
        }
        else
        {
            line << "missing";
        }

        std::cout << line << "\n";
    }

    return 0;
}
