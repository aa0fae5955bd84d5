// Builds the editor for a given state and writes it as a PNG.

#include "TorvoAudioProcessor.h"
#include "TorvoAudioProcessorEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <optional>

namespace
{
    // Printed alone for an empty command line or "--help", and after every message from fail.
    const char* const usage =
        "usage: torvo_screenshot --out shot.png [--state saved-state-file] [--amp N] [--preset N]\n"
        "                        [--pedalboard] [--set id=value ...]\n"
        "  --state       a state saved by the application (\"Save current state...\")\n"
        "  --amp N       choose amp model N (from 0) as the AMP list does: its current preset is applied\n"
        "  --preset N    choose preset N (from 0) of the current amp as the PRESET list does\n"
        "  --pedalboard  show the pedalboard\n"
        "  --set id=v    set a parameter to a plain value after everything else\n";

    // Accepts only a trimmed run of decimal digits, so "-1", "2.5" or "" give no value and the
    // option is then rejected as a bad argument.
    std::optional<int> parseIndex (const juce::String& text)
    {
        const auto trimmed = text.trim();

        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789"))
            return std::nullopt;

        return trimmed.getIntValue();
    }

    // Exit status 2 is the same one an empty command line returns.
    int fail (const juce::String& message)
    {
        std::cerr << "torvo_screenshot: " << message << "\n" << usage;
        return 2;
    }
}

namespace
{
    // Set as the application factory so that JUCE is given no application object to create.
    juce::JUCEApplicationBase* noApplication() { return nullptr; }
}

int main (int argc, char** argv)
{
    // The first edition is the standalone application: draw the panel as its shell shows it,
    // input-channel switch included.
    juce::JUCEApplicationBase::createInstance = &noApplication;

    // Must exist before any component is built, and provides the message manager whose dispatch
    // loop runs further down.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty() || args.contains ("--help"))
    {
        std::cout << usage;
        // No arguments is an error (2), while "--help" anywhere is a success (0).
        return args.isEmpty() ? 2 : 0;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    std::optional<juce::File> out, state;
    std::optional<int> amp, preset;
    bool pedalboard = false;
    juce::StringPairArray settings;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "--pedalboard")
        {
            pedalboard = true;
            continue;
        }

        // Every option except "--pedalboard" takes the next argument as its value, even one
        // starting with "--": "--out --amp" names the output file "--amp".
        if (i + 1 >= args.size())
            return fail ("missing value after " + arg);

        const auto value = args[++i];

        // Relative paths resolve against the working directory, and a repeated option keeps its
        // last value.
        if (arg == "--out")
            out = cwd.getChildFile (value);
        else if (arg == "--state")
            state = cwd.getChildFile (value);
        else if (arg == "--amp" && (amp = parseIndex (value)))
            continue;
        else if (arg == "--preset" && (preset = parseIndex (value)))
            continue;
        else if (arg == "--set" && value.contains ("="))
            settings.set (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                          value.fromFirstOccurrenceOf ("=", false, false).trim());
        else
            return fail ("bad argument: " + arg + " " + value);
    }

    if (! out.has_value())
        return fail ("--out is required");

    // Steps run in a fixed order: saved state, editor, amp, preset, and then the --set values.
    // Later steps override earlier ones, so --set wins over a preset.
    TorvoAudioProcessor processor;

    if (state.has_value())
    {
        juce::MemoryBlock data;

        if (! state->loadFileAsData (data) || data.getSize() == 0)
            return fail ("state file not readable: " + state->getFullPathName());

        processor.setStateInformation (data.getData(), (int) data.getSize());
    }

    std::unique_ptr<juce::AudioProcessorEditor> editorHolder (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<TorvoAudioProcessorEditor*> (editorHolder.get());

    if (editor == nullptr)
        return fail ("the processor made no amp panel");

    auto& selection = processor.getAmpCollection();

    if (amp.has_value())
    {
        // parseIndex admits no negative numbers, so the size_t cast only compares non-negative
        // values.
        if ((size_t) *amp >= selection.amps.size())
            return fail ("--amp " + juce::String (*amp) + " is out of range (" + juce::String ((int) selection.amps.size()) + " amps)");

        selection.currentAmpIndex = *amp;
        processor.soundSettingsChanged (false);
    }

    if (preset.has_value())
    {
        // This is the amp chosen by --amp when that option was given.
        const auto current = processor.getCurrentSoundSettings();

        if (current == nullptr || (size_t) *preset >= current->presets.size())
            return fail ("--preset " + juce::String (*preset) + " is out of range");

        current->currentPreset = *preset;
        processor.applyCurrentPreset();
    }

    for (const auto& id : settings.getAllKeys())
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);

        if (parameter == nullptr)
            return fail ("no parameter " + id);

        // The plain value is mapped to the parameter's 0-to-1 range. Text that is not a number
        // reads as 0.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (settings[id].getFloatValue()));
    }

    editor->mainComponent.getEffectsBar().setVisible (pedalboard);

    // Let posted refreshes and parameter updates reach the panel.
    for (int i = 0; i < 5; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    out->getParentDirectory().createDirectory();
    // The old file is deleted first because a FileOutputStream on an existing file appends rather
    // than replaces.
    out->deleteFile();
    juce::FileOutputStream stream (*out);

    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
        return fail ("could not write " + out->getFullPathName());

    stream.flush();
    // On success, only the full output path is printed, so callers can capture it.
    std::cout << out->getFullPathName() << "\n";
    return 0;
}
