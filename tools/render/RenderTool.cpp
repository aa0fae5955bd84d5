/*
 * Parses the renderer's command line into Options and renders an input audio file through a new
 * TorvoAudioProcessor into a stereo 24-bit WAV. render checks its inputs and then applies the
 * saved state, the amp and preset choice and the --set values, in that order, so each later step
 * overrides the earlier ones. It prepares the processor for non-realtime use at the file's rate
 * and settles it with OfflineSettle. It then runs a preroll of silence and streams the file
 * through in blocks of the chosen size. Any failure comes back as a message, and success as an
 * empty string.
 */
#include "RenderTool.h"
#include "OfflineSettle.h"

#include "TorvoAudioProcessor.h"

namespace
{
    bool parseInt (const juce::String& text, int& value)
    {
        const auto trimmed = text.trim();
        // Only digits and minus signs pass, so "12k" or an empty string is rejected instead of
        // being read as part of a number.
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("-0123456789"))
            return false;
        value = trimmed.getIntValue();
        return true;
    }

    bool parseFloat (const juce::String& text, float& value)
    {
        const auto trimmed = text.trim();
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("-+.0123456789eE"))
            return false;
        value = trimmed.getFloatValue();
        // A value that overflows float, or any other non-finite result, is rejected here instead
        // of reaching the range checks.
        return std::isfinite (value);
    }

    void setParameter (juce::RangedAudioParameter& parameter, float value)
    {
        parameter.beginChangeGesture();
        // The value is given in the parameter's own range and converted to 0..1 for the
        // host-notifying setter.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
        parameter.endChangeGesture();
    }
}

juce::String RenderTool::usage()
{
    return "usage: torvo_render --in input.wav --out output.wav [--block N] [--amp N] [--preset N]\n"
           "                    [--state saved-state-file] [--set id=value ...] [--preroll seconds]\n";
}

std::optional<RenderTool::Options> RenderTool::parseArguments (const juce::StringArray& args, juce::String& error)
{
    Options options;
    bool haveIn = false, haveOut = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Every option starts with "--" and takes exactly one value, so a "--" word at the end of
        // the list is reported as missing its value before it is matched.
        const auto needsValue = arg.startsWith ("--");

        if (needsValue && i + 1 >= args.size())
        {
            error = "missing value after " + arg;
            return std::nullopt;
        }

        int intValue = 0;
        float floatValue = 0.0f;

        // Paths are resolved against the working directory, and an absolute path stays as given.
        if (arg == "--in")               { options.input = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]); haveIn = true; }
        else if (arg == "--out")         { options.output = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]); haveOut = true; }
        else if (arg == "--state")       { options.state = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]); }
        else if (arg == "--block")
        {
            if (! parseInt (args[++i], intValue) || intValue < 1 || intValue > 65536)
            {
                error = "block size must be a whole number from 1 to 65536: " + args[i];
                return std::nullopt;
            }
            options.blockSize = intValue;
        }
        else if (arg == "--amp" || arg == "--preset")
        {
            // Only the lower bound is checked here; render checks whether the amp or preset exists
            // once the processor is built.
            if (! parseInt (args[++i], intValue) || intValue < 0)
            {
                error = arg + " takes a number from 0: " + args[i];
                return std::nullopt;
            }
            (arg == "--amp" ? options.amp : options.preset) = intValue;
        }
        else if (arg == "--preroll")
        {
            if (! parseFloat (args[++i], floatValue) || floatValue < 0.0f || floatValue > 60.0f)
            {
                error = "preroll must be from 0 to 60 seconds: " + args[i];
                return std::nullopt;
            }
            options.prerollSeconds = floatValue;
        }
        else if (arg == "--set")
        {
            const auto assignment = args[++i];
            const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
            // For "gain=3" the id is "gain" and the value is 3, while "=3", "gain" and "gain=x"
            // are rejected. Repeated ids are all kept in order, so the last one takes effect.
            if (! assignment.contains ("=") || id.isEmpty()
                || ! parseFloat (assignment.fromFirstOccurrenceOf ("=", false, false), floatValue))
            {
                error = "--set takes id=value: " + assignment;
                return std::nullopt;
            }
            options.parameters.emplace_back (id, floatValue);
        }
        else
        {
            error = "unknown argument: " + arg;
            return std::nullopt;
        }
    }

    if (! haveIn || ! haveOut)
    {
        error = "both --in and --out are needed";
        return std::nullopt;
    }

    return options;
}

juce::String RenderTool::render (const Options& options)
{
    if (! options.input.existsAsFile())
        return "input file not found: " + options.input.getFullPathName();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));

    if (reader == nullptr)
        return "input file is not a readable audio file: " + options.input.getFullPathName();

    const auto sampleRate = reader->sampleRate;
    // A file with more than two channels is read as its first two.
    const auto numInputChannels = (int) juce::jlimit (1u, 2u, reader->numChannels);
    // Capped at half of int's maximum so that position plus blockSize in the render loop stays
    // within int.
    const auto length = (int) std::min<juce::int64> (reader->lengthInSamples, std::numeric_limits<int>::max() / 2);

    if (sampleRate < 8000.0 || sampleRate > 768000.0)
        return "unsupported sample rate: " + juce::String (sampleRate);

    TorvoAudioProcessor processor;
    auto& tree = processor.getValueTreeState();

    // Check every parameter before touching the processor.
    for (const auto& [id, value] : options.parameters)
    {
        auto* parameter = tree.getParameter (id);
        if (parameter == nullptr)
            return "unknown parameter: " + id;

        const auto& range = parameter->getNormalisableRange();
        // Compared in the parameter's real units, the same units setParameter converts from.
        if (value < range.start || value > range.end)
            return "value out of range for " + id + ": " + juce::String (value)
                   + " (" + juce::String (range.start) + " to " + juce::String (range.end) + ")";
    }

    if (options.state.has_value())
    {
        juce::MemoryBlock data;
        if (! options.state->loadFileAsData (data) || data.getSize() == 0)
            return "state file not readable: " + options.state->getFullPathName();
        // Loaded first, so a chosen amp, preset or --set value replaces what the state holds.
        processor.setStateInformation (data.getData(), (int) data.getSize());
    }

    auto& selection = processor.getAmpCollection();

    if (options.amp.has_value())
    {
        // parseArguments lets only non-negative values through, so the cast to size_t keeps the
        // value.
        if ((size_t) *options.amp >= selection.amps.size())
            return "amp " + juce::String (*options.amp) + " does not exist (" + juce::String ((int) selection.amps.size()) + " amps)";
        selection.currentAmpIndex = *options.amp;
    }

    if (options.preset.has_value())
    {
        auto settings = processor.getCurrentSoundSettings();
        // Checked against the sound settings of the amp selected by then, which is why --amp is
        // applied first.
        if (settings == nullptr || (size_t) *options.preset >= settings->presets.size())
            return "preset " + juce::String (*options.preset) + " does not exist";
        settings->currentPreset = *options.preset;
    }

    if (options.amp.has_value() || options.preset.has_value())
    {
        // These calls run only when --amp or --preset was given, and before the --set values,
        // which therefore take effect last.
        processor.soundSettingsChanged (true);
        processor.applyCurrentPreset();
    }

    for (const auto& [id, value] : options.parameters)
        setParameter (*tree.getParameter (id), value);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (numInputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // The layout, rate and block size are all set before prepareToPlay so that it prepares for the
    // file's channel count, rate and block size.
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.setNonRealtime (true);
    processor.prepareToPlay (sampleRate, options.blockSize);

    juce::AudioBuffer<float> block (2, options.blockSize);
    juce::MidiBuffer midi;

    // A fixed number of blocks before the input: two renders of one input give the same output.
    if (! OfflineSettle::run (processor, options.blockSize, settleTimeoutSeconds))
        return "the processor did not settle within " + juce::String (settleTimeoutSeconds) + " s";

    auto processSilence = [&]
    {
        block.clear();
        processor.processBlock (block, midi);
    };

    // For example, 0.5 s at 48000 Hz with 256-sample blocks is ceil(93.75), or 94 blocks; a
    // preroll of 0 runs none.
    const auto prerollBlocks = (int) std::ceil (options.prerollSeconds * sampleRate / options.blockSize);

    for (int i = 0; i < prerollBlocks; ++i)
        processSilence();

    // File::createOutputStream writes after any existing content, so the old file is deleted
    // first.
    options.output.deleteFile();
    auto stream = options.output.createOutputStream();
    if (stream == nullptr)
        return "cannot write output file: " + options.output.getFullPathName();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return "cannot write a WAV file at this rate: " + juce::String (sampleRate);
    // The writer now owns the stream, so the unique_ptr gives it up only once the writer exists;
    // if creating the writer fails, the unique_ptr still frees the stream.
    stream.release();

    for (int position = 0; position < length; position += options.blockSize)
    {
        // The last block is shorter; for example, 1000 samples in 256-sample blocks run as 256,
        // 256, 256 and 232.
        const auto count = juce::jmin (options.blockSize, length - position);
        // Keeps the allocation and only changes the sample count, which shrinks it for the final
        // block.
        block.setSize (2, count, false, false, true);
        block.clear();
        // Clearing first leaves silence in any part of the buffer the reader does not fill; the
        // right reader channel is used only for a stereo input.
        reader->read (&block, 0, count, position, true, numInputChannels > 1);
        processor.processBlock (block, midi);

        if (! writer->writeFromAudioSampleBuffer (block, 0, count))
            return "writing the output failed: " + options.output.getFullPathName();
    }

    // Destroying the writer finishes the WAV file before the processor releases its resources.
    writer.reset();
    processor.releaseResources();
    return {};
}
