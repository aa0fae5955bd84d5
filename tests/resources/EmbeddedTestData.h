/*
 * Gives the resource tests one way to reach the linked edition's embedded files. find looks a
 * resource up by its source file name. readWav, decipherDefinition and definition build on find,
 * and readWav returns an invalid Wav when a resource is absent or unreadable. ampListFileNames
 * reads the model list from the embedded amps.xml. resourceSources and sharedResourceFolder locate
 * files on disk to compare against.
 */
#pragma once

#include "EditionExpectations.h"
#include "EmbeddedResources.h"
#include "EditionSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_cryptography/juce_cryptography.h>

// Small helpers over the embedded resources of the edition the test program links.
namespace EmbeddedTestData
{
    // The tests treat a null data pointer as meaning the name is not embedded.
    struct Resource
    {
        const char* data = nullptr;
        int size = 0;
    };

    inline Resource find (const juce::String& sourceFileName)
    {
        Resource r;
        auto name = sourceFileName;
        r.data = getEmbeddedResource (name, r.size);
        return r;
    }

    struct Wav
    {
        bool valid = false;
        double sampleRate = 0.0;
        unsigned int bitsPerSample = 0;
        unsigned int numChannels = 0;
        juce::int64 numFrames = 0;
        bool floatingPoint = true;
        juce::AudioBuffer<float> samples;
    };

    inline Wav readWav (const Resource& r)
    {
        Wav wav;

        if (r.data == nullptr)
            return wav;

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (new juce::MemoryInputStream (r.data, (size_t) r.size, false), true));

        if (reader == nullptr)
            return wav;

        wav.valid = true;
        wav.sampleRate = reader->sampleRate;
        wav.bitsPerSample = reader->bitsPerSample;
        wav.numChannels = reader->numChannels;
        wav.numFrames = reader->lengthInSamples;
        wav.floatingPoint = reader->usesFloatingPointData;
        // Every channel is read in full as float samples, whatever the file's bit depth.
        wav.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&wav.samples, 0, (int) reader->lengthInSamples, 0, true, true);
        return wav;
    }

    // Deciphers a definition resource the way the amp loader does.
    inline juce::String decipherDefinition (const Resource& r)
    {
        const auto text = juce::String::fromUTF8 (r.data, r.size);
        juce::MemoryBlock bytes;
        bytes.fromBase64Encoding (text);

        // sizeInBytes counts the terminating zero, so one is subtracted to get the key length.
        const auto key = getEditionSettings().definitionKey.toUTF8();
        juce::BlowFish (key.getAddress(), (int) key.sizeInBytes() - 1).decrypt (bytes);
        // An empty block after deciphering gives an empty string, which parseXML turns into a null
        // element.
        return bytes.isEmpty() ? juce::String() : juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize());
    }

    inline juce::StringArray ampListFileNames()
    {
        juce::StringArray names;

        // Only Amp children count, taken in document order, which gives the amp-list order the
        // tests rely on. A list that cannot be parsed gives an empty array.
        if (auto list = juce::parseXML (juce::String::fromUTF8 (BinaryData::amps_xml, BinaryDataSizes::amps_xmlSize)))
            for (auto* amp : list->getChildWithTagNameIterator ("Amp"))
                names.add (amp->getStringAttribute ("fileName"));

        return names;
    }

    inline std::unique_ptr<juce::XmlElement> definition (const juce::String& fileName)
    {
        return juce::parseXML (decipherDefinition (find (fileName)));
    }

    // The "IRSetting" of a definition's "CabIr" or "AmpIr"; null when the definition lacks it.
    inline juce::XmlElement* irSetting (juce::XmlElement* definitionRoot, const char* stage)
    {
        juce::XmlElement* e = definitionRoot;

        // Walks down four levels and stays null once any level is missing, so a null root also
        // gives null.
        for (const char* name : { "InternalAmpSettings", "IRSettings", stage, "IRSetting" })
            e = e != nullptr ? e->getChildByName (name) : nullptr;

        return e;
    }

    // The readable sources, reached through the source tree the tests run from.
    inline juce::File resourceSources()
    {
        // The environment variable is read on every call, and the edition's source folder is
        // resolved relative to it.
        return juce::File (juce::SystemStats::getEnvironmentVariable ("TORVO_SOURCE_DIR", {}))
                   .getChildFile (expectedEdition().sourceFolder);
    }

    // The folder of the generated files every edition embeds.
    inline juce::File sharedResourceFolder()
    {
        return juce::File (TORVO_RESOURCE_ROOT).getChildFile ("shared");
    }
}
