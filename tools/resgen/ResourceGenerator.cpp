/*
 * Builds a resource folder from a source folder and prints a measurement report. writeAll designs
 * every <Ir> in impulses.xml into a WAV named after it. Then, when amps.xml exists, it checks each
 * listed definition, stores it Blowfish-enciphered and Base64-encoded as <name>.tvdf, and writes a
 * new amps.xml listing those files. printReport designs the same responses and prints how closely
 * each keeps its curve and its levels as convolved at 48000 Hz, with gains for 0 dB. Every failure
 * is thrown as std::runtime_error through fail.
 */
#include "ResourceGenerator.h"
#include "ImpulseAnalysis.h"
#include "ImpulseDesigner.h"

#include <juce_cryptography/juce_cryptography.h>
#include <iostream>
#include <map>
#include <stdexcept>

namespace
{
    [[noreturn]] void fail (const juce::String& message)
    {
        throw std::runtime_error (message.toStdString());
    }

    constexpr double reportRate = 48000.0;

    juce::String withoutPrefix (const juce::String& name)
    {
        // "memory:" is seven characters long, and the comparisons against designed names ignore
        // it.
        return name.startsWith ("memory:") ? name.substring (7) : name;
    }

    double decibels (double gain) { return juce::Decibels::gainToDecibels (gain, -200.0); }

    // Mean dB of a convolved response over the points where its design is level (|dB| < 0.05).
    double levelOutsideBand (const ImpulseDesigner& designer, const juce::AudioBuffer<float>& convolved)
    {
        double sum = 0.0;
        int count = 0;

        for (auto hz : ImpulseAnalysis::logFrequencies (40.0, 15000.0, 12))
        {
            // Only points where the design is flat are measured, so the result is the overall
            // level and not the shape; with no such points the level counts as 0 dB.
            if (std::abs (designer.designedDecibels (hz)) < 0.05)
            {
                sum += decibels (ImpulseAnalysis::magnitudeAt (convolved, reportRate, hz));
                ++count;
            }
        }

        return count > 0 ? sum / count : 0.0;
    }
}

ResourceGenerator::ResourceGenerator (const juce::File& folder, const juce::String& keyText)
    : sourceFolder (folder), key (keyText)
{
}

std::unique_ptr<juce::XmlElement> ResourceGenerator::parse (const juce::File& file) const
{
    auto xml = juce::parseXML (file);

    // parse either returns an element or throws, so callers dereference the result without a
    // check.
    if (xml == nullptr)
        fail ("cannot read XML from " + file.getFullPathName());

    return xml;
}

juce::StringArray ResourceGenerator::definitionNames() const
{
    auto list = parse (sourceFolder.getChildFile ("amps.xml"));

    if (! list->hasTagName ("Amps"))
        fail ("amps.xml: the root must be <Amps>");

    juce::StringArray names;

    for (auto* amp : list->getChildWithTagNameIterator ("Amp"))
    {
        const auto fileName = amp->getStringAttribute ("fileName");

        // Something must come before ".tvdf": "a.tvdf" gives "a", and ".tvdf" alone fails.
        if (! fileName.endsWith (".tvdf") || fileName.length() <= 5)
            fail ("amps.xml: \"" + fileName + "\" is not a definition name");

        names.add (fileName.dropLastCharacters (5));
    }

    if (names.isEmpty())
        fail ("amps.xml lists no amp");

    return names;
}

juce::String ResourceGenerator::encipher (const juce::MemoryBlock& plainText, const juce::String& keyText)
{
    const auto keyBytes = keyText.toUTF8();
    // sizeInBytes counts the terminating null, so subtracting 1 passes only the key's bytes.
    const juce::BlowFish blowFish (keyBytes.getAddress(), (int) keyBytes.sizeInBytes() - 1);

    juce::MemoryBlock data (plainText);
    // Enciphers a copy, so the caller's block is unchanged.
    blowFish.encrypt (data);
    return data.toBase64Encoding();
}

void ResourceGenerator::checkDefinition (const juce::String& text, const juce::File& source,
                                         const juce::StringArray& impulseNames) const
{
    auto xml = juce::parseXML (text);

    if (xml == nullptr)
        fail (source.getFileName() + " does not parse");

    // The root's name attribute must equal the file name without its extension.
    if (xml->getStringAttribute ("name") != source.getFileNameWithoutExtension())
        fail (source.getFileName() + ": the root \"name\" must be the model name");

    for (auto* settings : { "MaxMinSettings", "UISettings", "Presets", "InternalAmpSettings" })
        if (xml->getChildByName (settings) == nullptr)
            fail (source.getFileName() + ": <" + settings + "> is missing");

    // Every impulse response the definition names must be one that impulses.xml designs.
    std::function<void (const juce::XmlElement&)> checkNames = [&] (const juce::XmlElement& e)
    {
        for (auto* attribute : { "irFileName", "lowIrFileName", "highIrFileName" })
        {
            const auto value = e.getStringAttribute (attribute);

            // Empty attributes are allowed, and the "memory:" prefix is ignored in the comparison.
            if (value.isNotEmpty() && ! impulseNames.contains (withoutPrefix (value)))
                fail (source.getFileName() + ": " + attribute + " \"" + value + "\" names no designed response");
        }

        // The std::function lets the lambda call itself, so every descendant of
        // InternalAmpSettings is checked.
        for (auto* child : e.getChildIterator())
            checkNames (*child);
    };

    if (auto* internal = xml->getChildByName ("InternalAmpSettings"))
        checkNames (*internal);
}

void ResourceGenerator::writeAll (const juce::File& outputFolder) const
{
    // Checked here because the constructor accepts any key; the report mode passes an empty one.
    if (key.toUTF8().sizeInBytes() - 1 != 16)
        fail ("the definition key must be 16 bytes of UTF-8");

    if (! outputFolder.createDirectory())
        fail ("cannot create " + outputFolder.getFullPathName());

    auto impulses = parse (sourceFolder.getChildFile ("impulses.xml"));
    juce::StringArray impulseNames;

    for (auto* ir : impulses->getChildWithTagNameIterator ("Ir"))
    {
        const ImpulseDesigner designer (*ir);

        // WAV files written before a duplicate name stay on disk when the run stops.
        if (impulseNames.contains (designer.getName()))
            fail ("impulses.xml: \"" + designer.getName() + "\" is designed twice");

        impulseNames.add (designer.getName());

        if (! ImpulseDesigner::writeWav (designer.design(), designer.getSampleRate(),
                                         outputFolder.getChildFile (designer.getName())))
            fail ("cannot write " + designer.getName());
    }

    // A set without an amp list (the resources every edition shares) has impulse responses only.
    if (! sourceFolder.getChildFile ("amps.xml").existsAsFile())
        return;

    juce::XmlElement list ("Amps");

    for (const auto& name : definitionNames())
    {
        const auto source = sourceFolder.getChildFile ("definitions").getChildFile (name + ".xml");
        juce::MemoryBlock text;

        if (! source.loadFileAsData (text) || text.isEmpty())
            fail ("cannot read " + source.getFullPathName());

        // Each definition is checked before its enciphered file is written, so a bad one stops the
        // run before its .tvdf exists.
        checkDefinition (text.toString(), source, impulseNames);

        const auto fileName = name + ".tvdf";

        if (! outputFolder.getChildFile (fileName).replaceWithText (encipher (text, key), false, false, nullptr))
            fail ("cannot write " + fileName);

        // The new amps.xml keeps the source order and holds only the fileName attributes.
        list.createNewChildElement ("Amp")->setAttribute ("fileName", fileName);
    }

    if (! list.writeTo (outputFolder.getChildFile ("amps.xml")))
        fail ("cannot write amps.xml");
}

void ResourceGenerator::printReport() const
{
    auto impulses = parse (sourceFolder.getChildFile ("impulses.xml"));
    // Keyed by name, so the loops below run in name order, and a repeated name keeps its last
    // design.
    std::map<juce::String, std::unique_ptr<ImpulseDesigner>> designers;

    for (auto* ir : impulses->getChildWithTagNameIterator ("Ir"))
    {
        auto designer = std::make_unique<ImpulseDesigner> (*ir);
        designers[designer->getName()] = std::move (designer);
    }

    auto convolved = [&] (const juce::String& name)
    {
        // at throws std::out_of_range for a name that impulses.xml does not design, which ends the
        // report.
        auto& designer = *designers.at (withoutPrefix (name));
        return ImpulseAnalysis::asConvolved (designer.design(), designer.getSampleRate(), reportRate);
    };

    // How closely each file keeps its designed curve (shape only, where the curve is above -30 dB).
    for (auto& [name, designer] : designers)
    {
        const auto response = designer->design();
        std::vector<double> errors;

        for (auto hz : ImpulseAnalysis::logFrequencies (40.0, 15000.0, 12))
            if (designer->designedDecibels (hz) > -30.0)
                errors.push_back (decibels (ImpulseAnalysis::magnitudeAt (response, designer->getSampleRate(), hz))
                                  - designer->designedDecibels (hz));

        double mean = 0.0, worst = 0.0;

        // Subtracting the mean ignores the overall level, since design peak-scales each file;
        // worst is the largest deviation left.
        for (auto e : errors)
            mean += e / (double) errors.size();

        for (auto e : errors)
            worst = juce::jmax (worst, std::abs (e - mean));

        std::cout << name << ": largest deviation from the design " << worst << " dB\n";
    }

    std::cout << "Levels as convolved at 48 kHz\n";

    for (auto& [name, designer] : designers)
    {
        if (! name.endsWith (".wav") || ! name.contains ("_cab_"))
            continue;

        const auto level = ImpulseAnalysis::bandDecibels (convolved (name), reportRate, 400.0, 2500.0);
        // decibelsToGain(-level) - 1 is the extra gain needed; for example, a -6 dB passband gives
        // about 0.995.
        std::cout << "cabinet " << name << ": passband " << level << " dB, stage gain for 0 dB "
                  << juce::Decibels::decibelsToGain (-level) - 1.0 << "\n";
    }

    for (const auto& model : definitionNames())
    {
        auto xml = parse (sourceFolder.getChildFile ("definitions").getChildFile (model + ".xml"));
        auto* internal = xml->getChildByName ("InternalAmpSettings");
        auto* irs = internal->getChildByName ("IRSettings");

        // A model's own cabinet (an edition without factory cabinets): the passband at the stage gain.
        if (auto* cabIr = irs->getChildByName ("CabIr")->getChildByName ("IRSetting"))
        {
            const auto name = cabIr->getStringAttribute ("irFileName");

            if (designers.count (withoutPrefix (name)) > 0)
            {
                const auto level = ImpulseAnalysis::bandDecibels (convolved (name), reportRate, 400.0, 2500.0);
                std::cout << model << " cabinet: passband " << level << " dB, gain for 0 dB "
                          << juce::Decibels::decibelsToGain (-level) - 1.0 << "\n";
            }
        }

        if (auto* ampIr = irs->getChildByName ("AmpIr")->getChildByName ("IRSetting"))
        {
            const auto level = ImpulseAnalysis::bandDecibels (convolved (ampIr->getStringAttribute ("irFileName")),
                                                              reportRate, 700.0, 1400.0);
            std::cout << model << " amp: 1 kHz " << level << " dB, gain for 0 dB "
                      << juce::Decibels::decibelsToGain (-level) - 1.0 << "\n";
        }

        int band = 0;

        for (auto* setting : internal->getChildByName ("EQSettings")->getChildIterator())
        {
            const auto lowName = setting->getStringAttribute ("lowIrFileName");
            const auto highName = setting->getStringAttribute ("highIrFileName");
            auto& lowDesign = *designers.at (withoutPrefix (lowName));
            auto& highDesign = *designers.at (withoutPrefix (highName));
            // Each band's low and high responses are measured where their designs are flat.
            // realisticGain is the high response's gain for 0 dB minus the low one's.
            const auto low = juce::Decibels::decibelsToGain (-levelOutsideBand (lowDesign, convolved (lowName)));
            const auto high = juce::Decibels::decibelsToGain (-levelOutsideBand (highDesign, convolved (highName)));
            std::cout << model << " band " << band++ << ": gain " << low << " realisticGain " << high - low << "\n";
        }
    }

    for (auto& [name, designer] : designers)
    {
        // Names with a dot were covered above; each remaining one gets its 1 kHz level and that
        // level raised by 20 dB, a gain of 10.
        if (name.containsChar ('.'))
            continue;

        const auto level = ImpulseAnalysis::bandDecibels (convolved (name), reportRate, 700.0, 1400.0);
        std::cout << name << ": 1 kHz " << level << " dB, x10 " << level + 20.0 << " dB\n";
    }
}
