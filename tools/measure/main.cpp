/*
 * Command-line tool that measures every amp model, or the one chosen with --model, through
 * VoicingMeter and prints the results as aligned text tables, then optionally writes a
 * documentation folder. main parses the flags into Options, calls measureModel once per model and
 * measureCabinets once, and passes the result vectors to the table builders. Each table builder
 * takes a markdown flag, so the same loops produce both the console text and the README rows.
 * writeDocs also renders each model's "Lead" preset into FLAC excerpts and spectrum PNGs, and it
 * relies on results being indexed by model number.
 */
#include "EditionSettings.h"
#include "FrequencyPlot.h"
#include "TestSignals.h"
#include "VoicingMeter.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

// torvo_measure [--model N] [--levels] [--docs folder]
// Prints the voicing measurements of every amp model (or one); with --docs also writes a short
// example per model through its "Lead" preset (FLAC), its spectrum (PNG), the cabinet curves and
// a README with the tables into the folder. --levels measures the preset levels alone.
namespace
{
    // Formats a number right-aligned in a column: with 0 decimals it rounds to an integer first,
    // so fixed (-3.456f, 1, 6) gives "  -3.5" and fixed (-62.7f, 0, 6) gives "   -63". paddedLeft
    // only pads, so a wider value pushes the later columns right instead of being cut.
    juce::String fixed (float value, int decimals, int width)
    {
        const auto text = decimals > 0 ? juce::String (value, decimals) : juce::String (juce::roundToInt (value));
        return text.paddedLeft (' ', width);
    }

    // Console and README layouts differ: only the console version carries the humbucker DI peak,
    // loudness and clipped-sample columns, and only the markdown version has a header separator
    // row.
    juce::String modelTable (const VoicingMeter::ModelResult& m, bool markdown)
    {
        juce::String text;
        const juce::String bar = markdown ? " | " : "  ";

        if (markdown)
            text << "| preset | peak dBFS | RMS dBFS | DC dBFS | residual dBFS | THD % drive 0 / 0.5 / 1 |\n"
                 << "|---|---|---|---|---|---|\n";
        else
            text << m.name << "\n  preset      DI peak  DI LUFS  clipped  peak   RMS     DC      residual   THD% drive 0 / 0.5 / 1\n";

        for (const auto& p : m.presets)
        {
            text << (markdown ? "| " : "  ") << p.name.paddedRight (' ', 9);

            if (! markdown)
                text << bar << fixed (p.humbucker.peakDecibels, 1, 6) << bar << fixed (p.humbucker.loudness, 1, 6)
                     << bar << juce::String (p.humbucker.clippedSamples).paddedLeft (' ', 6);

            text << bar << fixed (p.peakDecibels, 1, 6)
                 << bar << fixed (p.rmsDecibels, 1, 6) << bar << fixed (p.dcDecibels, 0, 6) << bar
                 << fixed (p.residualDecibels, 0, 6) << bar << fixed (p.thdPercent[0], 1, 5) << " /"
                 << fixed (p.thdPercent[1], 1, 5) << " /" << fixed (p.thdPercent[2], 1, 5) << (markdown ? " |" : "") << "\n";
        }

        // The defaults row has no level values, so the markdown version fills the first five cells
        // with blanks to put the THD figures in the sixth column, and the console version pads
        // with spaces to the same place.
        text << (markdown ? "| knob defaults | | | | | " : "  defaults (every knob 0.5)                                                 ")
             << fixed (m.defaultThdPercent[0], 1, 5) << " /" << fixed (m.defaultThdPercent[1], 1, 5) << " /"
             << fixed (m.defaultThdPercent[2], 1, 5) << (markdown ? " |" : "") << "\n";

        const auto knobs = VoicingMeter::toneKnobs();
        juce::StringArray hz;

        for (const auto& knob : knobs)
            hz.add (juce::String (knob.hz, 0));

        if (markdown)
            text << "\n| knob | to 0: " << hz.joinIntoString (" / ") << " Hz (dB) | to 1: " << hz.joinIntoString (" / ")
                 << " Hz (dB) |\n|---|---|---|\n";
        else
            text << "  tone change from 0.5 in dB at " << hz.joinIntoString (" / ") << " Hz\n";

        // Bounded by both sizes, so a toneChange with fewer rows than toneKnobs(), or none at all,
        // prints only the rows it has.
        for (size_t k = 0; k < knobs.size() && k < m.toneChange.size(); ++k)
        {
            text << (markdown ? "| " : "  ") << juce::String (knobs[k].id).paddedRight (' ', 9);

            for (int end = 0; end < 2; ++end)
            {
                text << (markdown ? " | " : (end == 0 ? "  to 0:" : "  to 1:"));
                // Each inner vector holds one change per tone-knob frequency, in the order of the
                // header's Hz list.
                for (auto change : m.toneChange[k][(size_t) end])
                    text << fixed (change, 1, 6);
            }

            text << (markdown ? " |" : "") << "\n";
        }

        text << (markdown ? "\n" : "  ") << "every knob at 0.5 vs. bands taken out: largest change "
             << juce::String (m.toneMiddleDeviation, 3) << " dB\n";
        return text;
    }

    // The hot DI through every factory preset of the edition: peak, integrated loudness, clipped
    // samples, and the spread of the loudness.
    juce::String levelTable (const std::vector<VoicingMeter::ModelResult>& results, bool markdown)
    {
        juce::String text;
        text << (markdown ? "| model | preset | peak dBFS | LUFS | clipped samples |\n|---|---|---|---|---|\n"
                          : "Hot DI per factory preset\n  model             preset     peak    LUFS  clipped\n");
        // The lowest loudness starts at 0 LUFS, and the highest loudness and highest peak start at
        // -200, the value integratedLoudness returns for silence.
        float quietest = 0.0f, loudest = -200.0f, highestPeak = -200.0f;

        for (const auto& m : results)
            for (const auto& p : m.presets)
            {
                text << (markdown ? "| " : "  ") << m.name.paddedRight (' ', 16) << (markdown ? " | " : "  ")
                     << p.name.paddedRight (' ', 9) << (markdown ? " | " : "") << fixed (p.humbucker.peakDecibels, 1, 6)
                     << (markdown ? " | " : "  ") << fixed (p.humbucker.loudness, 1, 6) << (markdown ? " | " : "  ")
                     << juce::String (p.humbucker.clippedSamples).paddedLeft (' ', 7) << (markdown ? " |" : "") << "\n";
                quietest = juce::jmin (quietest, p.humbucker.loudness);
                loudest = juce::jmax (loudest, p.humbucker.loudness);
                highestPeak = juce::jmax (highestPeak, p.humbucker.peakDecibels);
            }

        text << (markdown ? "\n" : "  ") << "highest peak " << juce::String (highestPeak, 1) << " dBFS; loudness from "
             << juce::String (quietest, 1) << " to " << juce::String (loudest, 1) << " LUFS, a spread of "
             << juce::String (loudest - quietest, 1) << " LU\n";
        return text;
    }

    // Every hot DI of VoicingMeter::hotDis through every factory preset of the edition: integrated
    // loudness and peak, then per DI the spread of the loudness and the highest peak.
    juce::String hotDiTable (const std::vector<VoicingMeter::ModelResult>& results, bool markdown)
    {
        // The columns come from the default hotDis(), while p.hotDis follows Options::hotDis. The
        // two are paired by index i, which matches because main never changes Options::hotDis from
        // its default.
        const auto dis = VoicingMeter::hotDis();
        juce::String text;
        text << (markdown ? "| model | preset |" : "Hot DIs per factory preset: LUFS / peak dBFS\n  model             preset   ");

        for (const auto& di : dis)
            text << (markdown ? " " + di.describe() + " |" : " " + di.describe().paddedLeft (' ', 24));

        text << "\n";

        if (markdown)
        {
            text << "|---|---|";
            for (size_t i = 0; i < dis.size(); ++i)
                text << "---|";
            text << "\n";
        }

        // One running minimum and maximum per DI column, seeded the same way as in levelTable.
        std::vector<float> quietest (dis.size(), 0.0f), loudest (dis.size(), -200.0f), highestPeak (dis.size(), -200.0f);
        auto cell = [markdown] (const juce::String& content) { return markdown ? " " + content + " |" : " " + content.paddedLeft (' ', 24); };

        for (const auto& m : results)
            for (const auto& p : m.presets)
            {
                text << (markdown ? "| " : "  ") << m.name.paddedRight (' ', 16) << (markdown ? " | " : "  ")
                     << p.name.paddedRight (' ', 9) << (markdown ? " |" : "");

                // A preset with fewer DI levels than columns, for example one measured with levels
                // off, leaves the remaining cells out of the row.
                for (size_t i = 0; i < dis.size() && i < p.hotDis.size(); ++i)
                {
                    const auto& level = p.hotDis[i];
                    text << cell (juce::String (level.loudness, 1) + " / " + juce::String (level.peakDecibels, 1));
                    quietest[i] = juce::jmin (quietest[i], level.loudness);
                    loudest[i] = juce::jmax (loudest[i], level.loudness);
                    highestPeak[i] = juce::jmax (highestPeak[i], level.peakDecibels);
                }

                text << "\n";
            }

        text << (markdown ? "| spread (LU) / highest peak | |" : "  spread LU / highest peak   ");

        for (size_t i = 0; i < dis.size(); ++i)
        {
            // In markdown the spread is bolded as the headline figure of each DI.
            const juce::String bold = markdown ? "**" : "";
            text << cell (bold + juce::String (loudest[i] - quietest[i], 1) + bold + " / " + juce::String (highestPeak[i], 1));
        }

        return text << "\n";
    }

    juce::String cabinetTable (const std::vector<VoicingMeter::CabinetRow>& rows, bool markdown)
    {
        juce::String text;
        text << (markdown ? "| cabinet | low -3 dB Hz | high -3 dB Hz | 10 kHz vs 1 kHz dB |\n|---|---|---|---|\n"
                          : "Factory cabinets (48 kHz, as convolved)\n  cabinet            low -3 dB   high -3 dB   10k vs 1k\n");

        for (const auto& r : rows)
            text << (markdown ? "| " : "  ") << r.name.paddedRight (' ', 18) << (markdown ? " | " : "")
                 << fixed (r.lowCornerHz, 0, 8) << (markdown ? " | " : "   ") << fixed (r.highCornerHz, 0, 8)
                 << (markdown ? " | " : "   ") << fixed (r.tenKilohertzDecibels, 1, 8) << (markdown ? " |" : "") << "\n";

        // With fewer than two cabinets no pair is compared, and the printed smallest difference
        // stays at this 1000 dB seed.
        float smallest = 1000.0f;

        for (size_t a = 0; a < rows.size(); ++a)
            for (size_t b = a + 1; b < rows.size(); ++b)
                smallest = juce::jmin (smallest, VoicingMeter::shapeDifference (rows[a], rows[b]));

        text << (markdown ? "\n" : "  ") << "smallest shape difference between two cabinets (RMS, 80 Hz to 8 kHz): "
             << juce::String (smallest, 1) << " dB\n";
        return text;
    }

    bool writeFlac (const juce::AudioBuffer<float>& audio, const juce::File& file)
    {
        // juce::FileOutputStream writes at the end of an existing file, so the old file is removed
        // first to avoid appending to a previous run.
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            stream->openedOk() ? flac.createWriterFor (stream.get(), VoicingMeter::sampleRate, 2, 16, {}, 5) : nullptr);

        if (writer == nullptr)
            return false;

        // On success the writer owns the stream and deletes it, so the unique_ptr must let go. If
        // no writer was created, the unique_ptr is still the owner and closes the stream.
        stream.release();
        // The writer finishes and closes the file when its unique_ptr goes out of scope after this
        // call.
        return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    // The first seconds of a render, faded out over the last 50 ms.
    juce::AudioBuffer<float> excerpt (const juce::AudioBuffer<float>& audio, double seconds)
    {
        // Clipped to the render's length, so asking for more seconds than exist just copies
        // everything.
        const auto length = juce::jmin (audio.getNumSamples(), (int) (seconds * VoicingMeter::sampleRate));
        juce::AudioBuffer<float> part (audio.getNumChannels(), length);

        for (int c = 0; c < audio.getNumChannels(); ++c)
            part.copyFrom (c, 0, audio, c, 0, length);

        // 0.05 s at 48 kHz is 2400 samples. For a 2.5 s excerpt (120000 samples) the ramp runs
        // from sample 117600 to the end; an excerpt shorter than 2400 samples fades over its whole
        // length.
        const auto fade = juce::jmin (length, (int) (0.05 * VoicingMeter::sampleRate));
        part.applyGainRamp (length - fade, fade, 1.0f, 0.0f);
        return part;
    }

    // Returns a process exit code: 0 when every file was written, 1 at the first failure. Files
    // written before a failure are left in place.
    int writeDocs (VoicingMeter& meter, const std::vector<VoicingMeter::ModelResult>& results,
                   const std::vector<VoicingMeter::CabinetRow>& cabinets, const juce::File& folder)
    {
        if (! folder.createDirectory())
            return 1;

        const auto frequencies = VoicingMeter::curveFrequencies();
        const auto input = TestSignals::pluckedStrings (VoicingMeter::sampleRate);
        // The dry input's spectrum is computed once and drawn as the grey reference in every
        // model's plot.
        const auto inputSpectrum = FrequencyPlot::averageSpectrum (input, VoicingMeter::sampleRate, frequencies);

        const auto& edition = getEditionSettings();
        const auto factoryCabinets = ! edition.factoryCabinets.empty();
        juce::String readme;
        readme << "# Voicing of the amp models of " << edition.productName << "\n\n"
               << "Measured at 48 kHz through the real processor with `torvo_measure --docs docs/voicing` (tools/measure)\n"
               << "for the first edition and `torvo_measure --edition kelpin --docs docs/voicing/kelpin` for the second.\n"
               << "Test signal: synthesised plucked strings (two strummed chords, then single notes), peak -12 dBFS.\n"
               << "Each `<model>-lead.flac` is the two chords of that signal through the model's \"Lead\" preset;\n"
               << "`<model>-lead.png` is the spectrum of the whole signal through it (grey: the dry test signal).\n"
               << "`cabinets.png` shows " << (factoryCabinets ? "the factory cabinets" : "the cabinets of the amp models") << ".\n\n"
               << "Hot DI: a synthesised humbucker guitar part (strummed chords, palm-muted chugs, single notes and a\n"
               << "lead phrase, about 16 s, peak -6 dBFS; `TestSignals::humbuckerDi`) through each preset as it stands, with\n"
               << "the output knob at its middle: peak, integrated loudness after ITU-R BS.1770 (libebur128) and the\n"
               << "samples at or above full scale (`torvo_measure --levels` prints the same table). tests/voicing pins\n"
               << "every factory preset at -1 dBFS peak or lower, without clipped samples, and all of them within 3 LU\n"
               << "of each other.\n\n"
               << levelTable (results, true) << "\n"
               << "Hot DIs by way of playing: three more synthesised humbucker parts through the same pickup, each a few\n"
               << "seconds of one way of playing (`TestSignals::playedDi`: strummed open chords, palm-muted sixteenths on\n"
               << "the low strings, a single-note lead line with a bend and vibrato), each peaking at -6 and at -3 dBFS,\n"
               << "through each preset as it stands: integrated loudness (LUFS) / peak (dBFS). The last row gives, per\n"
               << "DI, the spread of the loudness over all presets and the highest peak. tests/voicing pins, on each of\n"
               << "these DIs, every factory preset at -1 dBFS peak or lower and all of them within 3 LU of each other.\n\n"
               << hotDiTable (results, true) << "\n"
               << "Per model: levels and DC of the plucked strings through the preset as it stands. Residual: peak 2 to\n"
               << "2.25 s after the input stops, pedals, delay and reverb off. THD: a 1 kHz sine at -12 dBFS through the\n"
               << "amp chain without pedals, delay, reverb and cabinet. Tone: change at each frequency when the knob goes\n"
               << "from 0.5 to 0 or 1, others at 0.5.\n\n";

        for (size_t m = 0; m < results.size(); ++m)
        {
            const auto name = results[m].name;
            // The result index is used as the model number, which only holds when results contain
            // every model in order. main calls this function only without --model for that reason.
            // The 0.6 s tail lets the spectrum include the decay.
            const auto audio = meter.render ((int) m, "Lead", input, 0.6);
            // For example, a model named "Big Box" gives "big-box-lead.flac" and
            // "big-box-lead.png".
            const auto stem = name.toLowerCase().replaceCharacter (' ', '-') + "-lead";

            if (! writeFlac (excerpt (audio, TestSignals::chordSeconds + 0.5), folder.getChildFile (stem + ".flac")))
                return 1;

            const auto spectrum = FrequencyPlot::averageSpectrum (audio, VoicingMeter::sampleRate, frequencies);
            FrequencyPlot::writePng (folder.getChildFile (stem + ".png"), name + ", preset Lead: averaged spectrum",
                                    frequencies,
                                    { { "test signal", juce::Colours::grey, inputSpectrum },
                                      { name, juce::Colours::darkred, spectrum } },
                                    0.0f, 100.0f);

            readme << "## " << name << "\n\n" << modelTable (results[m], true) << "\n";
        }

        std::vector<FrequencyPlot::Curve> curves;
        const juce::Colour colours[] = { juce::Colours::darkred, juce::Colours::darkblue, juce::Colours::darkgreen,
                                         juce::Colours::darkorange };

        for (size_t i = 0; i < cabinets.size(); ++i)
        {
            // Shown relative to 1 kHz.
            auto curve = cabinets[i].curve;
            // The 1 kHz reference is the first curve point at or above 1000 Hz, found by
            // lower_bound on the ascending curveFrequencies(). Subtracting it puts every cabinet
            // at 0 dB there, so the plot compares shapes rather than overall gain.
            const auto reference = curve[(size_t) std::distance (frequencies.begin(),
                                                                  std::lower_bound (frequencies.begin(), frequencies.end(), 1000.0))];
            for (auto& value : curve)
                value -= reference;
            // Colours repeat after four cabinets.
            curves.push_back ({ cabinets[i].name, colours[i % 4], curve });
        }

        FrequencyPlot::writePng (folder.getChildFile ("cabinets.png"),
                                 juce::String (factoryCabinets ? "Factory cabinets" : "Cabinets of the amp models") + " (relative to 1 kHz)", frequencies,
                                curves, 10.0f, 60.0f);
        readme << (factoryCabinets ? "## Factory cabinets\n\n" : "## Cabinets of the amp models\n\n") << cabinetTable (cabinets, true);
        return folder.getChildFile ("README.md").replaceWithText (readme) ? 0 : 1;
    }
}

int main (int argc, char** argv)
{
    // Sets up JUCE's runtime and message manager for the whole run, before the processor and image
    // code are used.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    int onlyModel = -1;
    juce::File docs;
    VoicingMeter::Options options;

    for (int i = 0; i < args.size(); ++i)
    {
        // The value must be all digits. Otherwise this branch fails and the arguments fall through
        // to the usage message, as any unknown argument does.
        if (args[i] == "--model" && i + 1 < args.size() && args[i + 1].containsOnly ("0123456789"))
            onlyModel = args[++i].getIntValue();
        else if (args[i] == "--levels")
            options.residual = options.presetDistortion = options.defaultDistortion = options.tone = false;
        else if (args[i] == "--docs" && i + 1 < args.size())
            docs = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else
        {
            std::cerr << "usage: torvo_measure [--model N] [--levels] [--docs folder]\n";
            return 2;
        }
    }

    VoicingMeter meter;
    std::vector<VoicingMeter::ModelResult> results;

    for (int m = 0; m < meter.getNumModels(); ++m)
    {
        // An out-of-range --model leaves results empty, and only the cabinets are printed.
        if (onlyModel >= 0 && m != onlyModel)
            continue;

        results.push_back (meter.measureModel (m, options));
        // Printed and flushed as each model finishes, because each measurement includes real-time
        // waits and can take a while.
        std::cout << modelTable (results.back(), false) << "\n" << std::flush;
    }

    if (options.levels)
        std::cout << levelTable (results, false) << "\n" << hotDiTable (results, false) << "\n";

    const auto cabinets = meter.measureCabinets();
    std::cout << cabinetTable (cabinets, false);

    // Docs need every model, since writeDocs maps the result index to the model number. --docs
    // together with --model therefore prints the tables but writes nothing.
    if (docs != juce::File() && onlyModel < 0)
        return writeDocs (meter, results, cabinets, docs);

    return 0;
}
