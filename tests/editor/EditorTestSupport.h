/*
 * Tests build on these pieces in a fixed order: makeProcessor builds a processor with a known amp
 * list, OpenEditor owns an editor obtained through createEditorIfNeeded, findChild and its
 * wrappers locate widgets by type, bounds or text, and pump or pumpUntil let asynchronous UI work
 * finish before a check. Alerts are read and closed through the modal stack, so takeAlert or
 * clickAlertButton must run after the code that raises the alert and before the next alert is
 * expected. Parameter states are built in plain units, and writeBackground and writeWav put real
 * files on disk for code that loads images or audio by path.
 */
#pragma once

// Helpers of the editor tests: a processor with two small amp models, child lookup and
// a bounded message loop.

#include "TorvoAudioProcessor.h"
#include "TorvoAudioProcessorEditor.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

namespace EditorTest
{
    // Runs the message loop until the condition holds or a generous bound of rounds has passed.
    inline bool pumpUntil (const std::function<bool()>& condition, int rounds = 400)
    {
        // Each round tests the condition first and only then runs the loop for up to 5 ms, so a
        // condition already true costs no dispatch; the default 400 rounds bound the wait to
        // roughly 2 seconds plus callback time.
        for (int i = 0; i < rounds; ++i)
        {
            if (condition())
                return true;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        // A last check after the final round, so a condition that became true during the last
        // dispatch still counts; false means it never held.
        return condition();
    }

    // A fixed wait with no condition, for messages posted asynchronously whose effect cannot be
    // polled; 4 rounds is about 20 ms.
    inline void pump (int rounds = 4)
    {
        for (int i = 0; i < rounds; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    // Every child, grandchild, ... of the given type that matches.
    template <typename Type>
    Type* findChild (juce::Component& parent, const std::function<bool (Type&)>& matches = {})
    {
        // Depth-first and pre-order: a child is tested before its own descendants, and a whole
        // earlier subtree before a later sibling; the first match is returned.
        for (auto* child : parent.getChildren())
        {
            // An empty matches function accepts any child of the right type.
            if (auto* typed = dynamic_cast<Type*> (child))
                if (! matches || matches (*typed))
                    return typed;

            // Recursion into every child, whether or not it had the right type, so widgets nested
            // inside plain containers are found.
            if (auto* found = findChild<Type> (*child, matches))
                return found;
        }

        return nullptr;
    }

    template <typename Type>
    Type* findChildAt (juce::Component& parent, juce::Rectangle<int> bounds)
    {
        // getBounds is relative to the child's direct parent, so the rectangle must be given in
        // that parent's coordinates, which need not be those of the component searched from.
        return findChild<Type> (parent, [bounds] (Type& c) { return c.getBounds() == bounds; });
    }

    inline juce::TextButton* findTextButton (juce::Component& parent, const juce::String& text)
    {
        // Exact, case-sensitive text comparison.
        return findChild<juce::TextButton> (parent, [text] (juce::TextButton& b) { return b.getButtonText() == text; });
    }

    // The alert on top of the modal stack, if any.
    inline juce::AlertWindow* currentAlert()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();

        // Other modal components are skipped; the first AlertWindow in the manager's order is
        // returned.
        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
                return alert;

        return nullptr;
    }

    // Waits for an alert, returns its title and text, and closes it.
    struct AlertSeen
    {
        juce::String title;
        juce::String description;
    };

    inline AlertSeen takeAlert()
    {
        // The result of the wait is ignored: if no alert appears, an empty AlertSeen is returned
        // and the caller's check on title or text fails.
        pumpUntil ([] { return currentAlert() != nullptr; });

        AlertSeen seen;

        if (auto* alert = currentAlert())
        {
            seen.title = alert->getName();
            seen.description = alert->getDescription();
            // Result 0 dismisses the alert as if cancelled; the wait that follows lets it leave
            // the modal stack before the next alert is looked for.
            alert->exitModalState (0);
            pumpUntil ([] { return currentAlert() == nullptr; });

            // JUCE deletes a dismissed alert on a later message.
            pump();
        }

        return seen;
    }

    inline void clickAlertButton (const juce::String& text)
    {
        // A fatal assertion in a void helper returns only from this helper, not from the calling
        // test, which keeps running after a failure here.
        ASSERT_TRUE (pumpUntil ([] { return currentAlert() != nullptr; }));
        auto* button = findTextButton (*currentAlert(), text);
        ASSERT_NE (button, nullptr) << text.toStdString();
        // triggerClick delivers the click asynchronously, hence the pumping afterwards before the
        // alert is gone.
        button->triggerClick();
        pumpUntil ([] { return currentAlert() == nullptr; });
        pump();
    }

    // A parameter state with every parameter at its default, but the given plain values.
    inline std::shared_ptr<juce::XmlElement> makeState (TorvoAudioProcessor& processor,
                                                        const std::map<juce::String, float>& values)
    {
        auto xml = std::make_shared<juce::XmlElement> (parameterStateType);

        // Only ranged parameters get a PARAM child; map keys that match no parameter ID are
        // ignored.
        for (auto* parameter : processor.getParameters())
        {
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            {
                const auto id = ranged->getParameterID();
                const auto found = values.find (id);
                auto* child = xml->createNewChildElement ("PARAM");
                child->setAttribute ("id", id);
                // Values are stored in plain units: a given value such as drive 0.8 is written as
                // is, and every other parameter's normalised default is converted to its plain
                // value.
                child->setAttribute ("value", found != values.end()
                                                  ? (double) found->second
                                                  : (double) ranged->convertFrom0to1 (ranged->getDefaultValue()));
            }
        }

        return xml;
    }

    inline std::shared_ptr<PresetSetting> makePreset (TorvoAudioProcessor& processor, const juce::String& name,
                                                      const std::map<juce::String, float>& values, bool cabInUse = true,
                                                      int factoryCab = 0)
    {
        auto preset = std::make_shared<PresetSetting>();
        preset->name = name;
        preset->state = makeState (processor, values);
        preset->cabInUse = cabInUse;
        preset->factoryCabIrIndex = factoryCab;
        return preset;
    }

    // A solid PNG, used as an amp background given by file path.
    inline juce::File writeBackground (const juce::String& fileName, juce::Colour colour)
    {
        // Written under the user's home folder in "backgrounds"; any old file of that name is
        // deleted first so the new image fully replaces it.
        auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("backgrounds")
                        .getChildFile (fileName);
        file.getParentDirectory().createDirectory();
        file.deleteFile();

        // RGB without alpha, so every pixel read back from the background is the opaque given
        // colour; 1200 × 600 is the panel size MainComponentTest expects.
        juce::Image image (juce::Image::RGB, 1200, 600, false);
        image.clear (image.getBounds(), colour);

        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
        return file;
    }

    inline juce::PropertiesFile::Options presetFileOptions (const juce::String& ampName)
    {
        juce::PropertiesFile::Options options;
        // For "Test Amp A" the name becomes "Torvo - Vintor Q.Test Amp APresetSettings", so each
        // amp's user presets live in their own file.
        options.applicationName = "Torvo - Vintor Q." + ampName + "PresetSettings";
        options.filenameSuffix = "";
        options.folderName = "~/.config";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return options;
    }

    // A small WAV (or AIFF) with an impulse per channel; samples 0 writes a header only.
    inline juce::File writeWav (const juce::File& file, double rate, int channels, int bits, bool aiff = false, int samples = 256)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();

        std::unique_ptr<juce::AudioFormat> format;
        if (aiff)
            format = std::make_unique<juce::AiffAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();

        auto stream = file.createOutputStream();
        // No metadata and quality option 0; on success the writer takes over the stream, which is
        // why the unique_ptr releases it below, while on failure the unique_ptr still deletes it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));
        EXPECT_NE (writer, nullptr) << file.getFullPathName();

        if (writer != nullptr)
        {
            stream.release();
            // jmax keeps the buffer at least one sample long when samples is 0; writing 0 samples
            // then leaves only the header.
            juce::AudioBuffer<float> impulse (channels, juce::jmax (1, samples));
            impulse.clear();
            // One 0.9 impulse at sample 0 on every channel, all later samples silent.
            for (int c = 0; c < channels; ++c)
                impulse.setSample (c, 0, 0.9f);
            writer->writeFromAudioSampleBuffer (impulse, 0, samples);
        }

        // The writer is destroyed when the function returns, which finishes the file.
        return file;
    }

    // Opaque colours written by writeBackground and compared against pixels of the panel in
    // MainComponentTest.
    const juce::Colour backgroundA { 0xff3060a0 };
    const juce::Colour backgroundB { 0xffa05030 };

    // A processor whose amp list is two small models: "Test Amp A" with the factory presets
    // "Clean" and "Crunch", and "Test Amp B" with "Lead" (cabinet off, factory cabinet 2).
    inline std::unique_ptr<TorvoAudioProcessor> makeProcessor()
    {
        auto processor = std::make_unique<TorvoAudioProcessor>();
        auto& selection = processor->getAmpCollection();

        // Pads the factory cabinet list to at least four entries so that index 2, used by amp B's
        // "Lead" preset, exists.
        while (selection.factoryIrs.size() < 4)
            selection.factoryIrs.push_back (std::make_unique<FactoryIr>());

        // Names are 1-based: the entry at index 0 becomes "Cabinet 1", index 2 "Cabinet 3".
        for (size_t i = 0; i < selection.factoryIrs.size(); ++i)
            if (selection.factoryIrs[i]->displayName.isEmpty())
                selection.factoryIrs[i]->displayName = "Cabinet " + juce::String ((int) i + 1);

        auto ampA = std::make_shared<SoundSettings>();
        ampA->name = "Test Amp A";
        ampA->options = presetFileOptions (ampA->name);
        ampA->mainBackgroundImageFileName = writeBackground ("a.png", backgroundA).getFullPathName();
        ampA->presets.push_back (makePreset (*processor, "Clean", { { "drive", 0.2f }, { "bass", 0.3f } }));
        ampA->presets.push_back (makePreset (*processor, "Crunch", { { "drive", 0.8f }, { "bass", 0.6f } }));

        auto ampB = std::make_shared<SoundSettings>();
        ampB->name = "Test Amp B";
        ampB->options = presetFileOptions (ampB->name);
        ampB->mainBackgroundImageFileName = writeBackground ("b.png", backgroundB).getFullPathName();
        ampB->presets.push_back (makePreset (*processor, "Lead", { { "drive", 0.9f }, { "input", 0.1f } }, false, 2));

        // The whole amp list and the selection state are replaced, so tests start from amp A,
        // cabinet 0, no custom file and cabinet on.
        selection.amps.clear();
        selection.amps.push_back (ampA);
        selection.amps.push_back (ampB);
        selection.currentAmpIndex = 0;
        selection.selectedFactoryIr = 0;
        selection.customIrInUse = false;
        selection.cabIrOn = true;
        selection.customIrFilename = {};

        // Pushes the current preset's state into the parameters, so they match the presets built
        // above before any editor opens.
        processor->applyCurrentPreset();
        return processor;
    }

    inline float valueOf (TorvoAudioProcessor& processor, const char* id)
    {
        // Returns the plain value, not the normalised one, matching the units of makeState and
        // setValue.
        return processor.getValueTreeState().getRawParameterValue (id)->load();
    }

    inline void setValue (TorvoAudioProcessor& processor, const char* id, float plainValue)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        // setValueNotifyingHost takes a 0..1 value, hence the conversion from plain units.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    // An editor made the way a host makes it, so the processor knows it as its active editor.
    struct OpenEditor
    {
        // Going through createEditorIfNeeded registers the editor as the processor's active
        // editor; the unique_ptr deletes it when this object goes out of scope.
        explicit OpenEditor (TorvoAudioProcessor& processor)
            : editor (dynamic_cast<TorvoAudioProcessorEditor*> (processor.createEditorIfNeeded()))
        {
        }

        TorvoAudioProcessorEditor& operator*() const { return *editor; }
        TorvoAudioProcessorEditor* operator->() const { return editor.get(); }

        std::unique_ptr<TorvoAudioProcessorEditor> editor;
    };

    inline juce::Colour pixelOf (juce::Component& component, int x, int y)
    {
        // A 1 × 1 snapshot at the point, children included, at scale 1, so the one pixel is what
        // would be drawn there.
        const auto image = component.createComponentSnapshot ({ x, y, 1, 1 }, true, 1.0f);
        return image.getPixelAt (0, 0);
    }
}
