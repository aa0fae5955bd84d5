// Hosts our LV2s ("Torvo - Kelpin", and the first edition "Torvo - Vintor Q" built as an LV2
// for this comparison only) and Debian's guitarix amplifier LV2 (gx_amp) through JUCE's LV2
// hosting, plays the same plucked-guitar signal through each at the same rate and block size,
// and prints each one's real-time factor (seconds of audio per CPU second of the process) and
// the ratio of our cost to the peer's. Ours runs three ways: "full" (every pedal and effect on,
// master 0.8, as the chain benchmark), "preset" (as it comes: its first preset) and "amp" (fx on:
// amp, tone bands and cabinet, no pedals, delay or reverb, like the peer). The repeats take turns
// (the peer, then each of ours, per repeat), and the tables give medians.
//
//   tests/editor/run-with-display.sh build/bench/peer/torvo_bench_peer [--seconds S] [--repeats R]
//       [--cases 48000/256,48000/32] [--csv] 2>/dev/null
//
// --csv prints one line per measurement instead ("peer,<edition>,<chain>,<rate>,<block>,<ours>,
// <peer>", and "preset,<edition>,<switches>"). Our plug-in's message thread connects to a
// display, hence the private X server. The peer is looked up among the installed LV2s (LV2_PATH,
// else the system's folders).
#include "TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <ctime>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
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

    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (64) == name)
                return parameter;
        return nullptr;
    }

    void setParameter (juce::AudioPluginInstance& plugin, const juce::String& name, float normalised)
    {
        if (auto* parameter = findParameter (plugin, name))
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

    enum class Chain { full, preset, amp };

    const char* chainName (Chain chain)
    {
        return chain == Chain::full ? "full" : chain == Chain::preset ? "preset" : "amp";
    }

    void applyChain (juce::AudioPluginInstance& plugin, Chain chain)
    {
        if (chain == Chain::full)
        {
            for (auto* name : { "NG on", "OD on", "Delay On", "Reverb On" })
                setParameter (plugin, name, 1.0f);
            setParameter (plugin, "Master", 0.8f);
            setParameter (plugin, "NG Threshold", 0.2f);
        }
        else if (chain == Chain::amp)
        {
            setParameter (plugin, "FX", 1.0f);   // pedals, delay and reverb out
        }
    }

    // The switches and the master as the plug-in stands, for the record of "as it comes".
    juce::String describeSwitches (juce::AudioPluginInstance& plugin)
    {
        struct Shown { const char* parameter; const char* label; };
        juce::StringArray parts;

        for (const auto& shown : { Shown { "FX", "fx" }, Shown { "NG on", "noise gate" }, Shown { "OD on", "overdrive" },
                                   Shown { "Delay On", "delay" }, Shown { "Reverb On", "reverb" } })
            if (auto* parameter = findParameter (plugin, shown.parameter))
                parts.add (juce::String (shown.label) + (parameter->getValue() > 0.5f ? " on" : " off"));

        if (auto* master = findParameter (plugin, "Master"))
            parts.add ("master " + juce::String (master->getValue(), 2));

        return parts.joinIntoString ("; ");
    }

    struct Subject
    {
        juce::String edition;   // empty for the peer
        juce::PluginDescription description;
        Chain chain = Chain::preset;
    };

    // One plug-in prepared, settled and ready for timed runs.
    struct Hosted
    {
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        juce::AudioBuffer<float> buffer;
        juce::String error;
    };

    Hosted prepare (juce::LV2PluginFormat& format, const Subject& subject, double rate, int block,
                    const juce::AudioBuffer<float>& input)
    {
        Hosted hosted;
        hosted.plugin = format.createInstanceFromDescription (subject.description, rate, block, hosted.error);

        if (hosted.plugin == nullptr)
            return hosted;

        auto& plugin = *hosted.plugin;

        if (subject.edition.isNotEmpty())
            applyChain (plugin, subject.chain);

        plugin.enableAllBuses();
        plugin.setRateAndBufferSizeDetails (rate, block);
        plugin.prepareToPlay (rate, block);

        const auto channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        hosted.buffer.setSize (juce::jmax (1, channels), block);

        // Settle: responses load and the amp fades in (ours hands loads over on the message thread).
        juce::AudioBuffer<float> part (1, juce::jmin (input.getNumSamples(), (int) (rate / 10.0)));
        part.copyFrom (0, 0, input, 0, 0, part.getNumSamples());

        for (int i = 0; i < 20; ++i)
        {
            play (plugin, part, block, hosted.buffer);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return hosted;
    }

    // Real-time factor of one timed run through the whole input.
    double run (Hosted& hosted, const juce::AudioBuffer<float>& input, int block, double rate)
    {
        const auto start = cpuSeconds();
        play (*hosted.plugin, input, block, hosted.buffer);
        const auto used = cpuSeconds() - start;
        const auto processed = (double) (input.getNumSamples() / block * block) / rate;
        return used > 0.0 ? processed / used : 0.0;
    }

    double median (std::vector<double> values)
    {
        if (values.empty())
            return 0.0;
        std::sort (values.begin(), values.end());
        const auto middle = values.size() / 2;
        return values.size() % 2 != 0 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto seconds = 10.0;
    auto repeats = 3;
    auto csv = false;
    juce::StringArray cases { "48000/256", "48000/32", "96000/256" };

    for (int i = 1; i < argc; ++i)
    {
        const juce::String option (argv[i]);
        const juce::String value (i + 1 < argc ? argv[i + 1] : "");

        if (option == "--csv")
            csv = true;
        else if (option == "--seconds" && ++i < argc)
            seconds = juce::jlimit (1.0, 600.0, value.getDoubleValue());
        else if (option == "--repeats" && ++i < argc)
            repeats = juce::jlimit (1, 100, value.getIntValue());
        else if (option == "--cases" && ++i < argc)
            cases = juce::StringArray::fromTokens (value, ",", {});
    }

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        std::cerr << "DISPLAY is not set: run this under tests/editor/run-with-display.sh\n";

    juce::LV2PluginFormat format;
    std::vector<Subject> subjects;

    struct Ours { const char* name; const char* binary; };

    for (const auto& our : { Ours { "Torvo - Vintor Q", TORVO_VINTORQ_LV2_BINARY }, Ours { "Torvo - Kelpin", TORVO_KELPIN_LV2_BINARY } })
    {
        const auto folder = juce::File (our.binary).getParentDirectory().getParentDirectory();
        const auto found = find (format, folder.getFullPathName(), our.name, {});

        if (! found.ok)
        {
            std::cout << "Our LV2 \"" << our.name << "\" was not found in " << folder.getFullPathName() << "\n";
            return 1;
        }

        for (auto chain : { Chain::full, Chain::preset, Chain::amp })
            subjects.push_back ({ our.name, found.description, chain });
    }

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

    if (! csv)
        std::cout << "Input: plucked guitar, " << seconds << " s per run, median of " << repeats
                  << " runs taking turns; CPU time of the process\n\n"
                  << "| Edition | Chain | Rate / block | Torvo (x real time) | gx_amp (x real time) | cost ratio Torvo / gx_amp |\n"
                  << "|---|---|---|---:|---:|---:|\n";

    juce::StringArray described;

    for (const auto& text : cases)
    {
        const auto rate = text.upToFirstOccurrenceOf ("/", false, false).getDoubleValue();
        const auto block = text.fromFirstOccurrenceOf ("/", false, false).getIntValue();

        if (rate <= 0.0 || block <= 0)
            continue;

        const auto guitar = TestSignals::pluckedStrings (rate, -6.0f);
        juce::AudioBuffer<float> input (1, (int) (rate * seconds));

        for (int done = 0; done < input.getNumSamples(); done += guitar.getNumSamples())
            input.copyFrom (0, done, guitar, 0, 0, juce::jmin (guitar.getNumSamples(), input.getNumSamples() - done));

        std::vector<Hosted> hosted;
        for (const auto& subject : subjects)
        {
            hosted.push_back (prepare (format, subject, rate, block, input));

            if (subject.chain == Chain::preset && hosted.back().plugin != nullptr && ! described.contains (subject.edition))
            {
                described.add (subject.edition);
                const auto switches = describeSwitches (*hosted.back().plugin);
                if (csv)
                    std::cout << "preset," << subject.edition << "," << switches << "\n";
                else
                    std::cerr << subject.edition << " as it comes: " << switches << "\n";
            }
        }

        Hosted other;
        if (peer.ok)
            other = prepare (format, { {}, peer.description, Chain::preset }, rate, block, input);

        std::vector<std::vector<double>> ourFigures (subjects.size()), ratios (subjects.size());
        std::vector<double> peerFigures;

        for (int r = 0; r < repeats; ++r)
        {
            const auto peerFigure = other.plugin != nullptr ? run (other, input, block, rate) : 0.0;
            peerFigures.push_back (peerFigure);

            for (size_t s = 0; s < subjects.size(); ++s)
            {
                if (hosted[s].plugin == nullptr)
                    continue;

                const auto figure = run (hosted[s], input, block, rate);
                ourFigures[s].push_back (figure);

                if (peerFigure > 0.0 && figure > 0.0)
                    ratios[s].push_back (peerFigure / figure);

                if (csv)
                    std::cout << "peer," << subjects[s].edition << "," << chainName (subjects[s].chain) << ","
                              << (int) rate << "," << block << "," << figure << "," << peerFigure << "\n";
            }
        }

        if (csv)
            continue;

        for (size_t s = 0; s < subjects.size(); ++s)
        {
            std::cout << "| " << subjects[s].edition << " | " << chainName (subjects[s].chain) << " | "
                      << (int) rate << " / " << block << " | ";

            if (hosted[s].plugin == nullptr)
            {
                std::cout << "failed: " << hosted[s].error << " | | |\n";
                continue;
            }

            std::cout << juce::String (median (ourFigures[s]), 1) << "x | ";

            if (other.plugin != nullptr)
                std::cout << juce::String (median (peerFigures), 1) << "x | " << juce::String (median (ratios[s]), 2) << " |\n";
            else
                std::cout << (peer.ok ? "failed: " + other.error : juce::String ("missing")) << " | |\n";
        }
    }

    return 0;
}
