/*
 * Checks the pre/post-amp EQ stage: which embedded response it names for each amp model, how its
 * master knob sets gain and wet/dry blend, and that it convolves with the model's response as the
 * loader prepares it. readResource decodes an embedded WAV for the comparison.
 */
#include "EmbeddedResources.h"
#include "dsp/ImpulseResponseLoader.h"
#include "stages/QX800PreAndPostAmpEq.h"

#include "GraphTestSupport.h"
#include "TestParameters.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int blockSize = 64;

    // Returns an empty vector when the resource is absent or cannot be decoded, leaving sampleRate
    // untouched; otherwise it returns the first channel only.
    std::vector<float> readResource (const juce::String& name, double& sampleRate)
    {
        auto lookup = name;
        int size = 0;
        const auto* data = getEmbeddedResource (lookup, size);

        if (data == nullptr)
            return {};

        juce::AudioFormatManager manager;
        manager.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (
            manager.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false)));

        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
        sampleRate = reader->sampleRate;
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
    }
}

TEST (PreAndPostAmpEq, NamesTheFirstEditionResponseOfEachAmpModel)
{
    // Names must match exactly: the lower-case "aurora" and an unknown name both give an empty
    // name, as do null settings.
    const std::pair<const char*, const char*> cases[] {
        { "Aurora", "memory:mne1TrR9Ai" }, { "Copper", "memory:sGYELv5KuB" },
        { "Ember", "memory:yBOHthJB9m" },  { "Obsidian", "memory:mQ42rikP5A" },
        { "aurora", "" },                  { "Unknown", "" },
    };

    for (const auto& [ampName, expected] : cases)
    {
        SoundSettings settings;
        settings.name = ampName;
        EXPECT_EQ (QX800PreAndPostAmpEq::getResponseName (&settings), juce::String (expected)) << ampName;
    }

    EXPECT_TRUE (QX800PreAndPostAmpEq::getResponseName (nullptr).isEmpty());
}

TEST (PreAndPostAmpEq, IdlesUpToTheMiddleAndBlendsLouderAndWetterAbove)
{
    // A model without a response: the convolution passes the signal, only gain and blend act.
    auto settings = std::make_shared<SoundSettings>();
    std::atomic<float> master { 0.5f };
    QX800PreAndPostAmpEq stage (settings);
    stage.parameterValue = TestParameters::knob (master);
    graphtest::prepareStage (stage, 48000.0, blockSize);
    stage.setSoundSettings (settings);

    // A fixed seed, so the input block is the same on every run.
    juce::Random random (7);
    juce::AudioBuffer<float> input (1, blockSize);
    for (int i = 0; i < blockSize; ++i)
        input.setSample (0, i, random.nextFloat() * 2.0f - 1.0f);

    // Above 0.5 the wet share is w = (m - 0.5) x 2 and the wet gain is 10m, so the factor is w x
    // 10m + (1 - w). For example, 0.51 gives 0.02 x 5.1 + 0.98 = 1.082, 0.75 gives 4.25 and 1
    // gives 10.
    const std::pair<float, float> cases[] {
        { 0.0f, 1.0f }, { 0.5f, 1.0f }, { 0.51f, 0.02f * 5.1f + 0.98f }, { 0.75f, 0.5f * 7.5f + 0.5f }, { 1.0f, 10.0f },
    };

    for (const auto& [m, factor] : cases)
    {
        // Once the knob has moved there.
        master = m;
        juce::AudioBuffer<float> buffer (input);
        juce::MidiBuffer midi;

        // 2400 samples, 38 blocks of 64, each on a fresh copy of the input. The knob's smoothing
        // has then finished, and the last block shows a single pass.
        for (int done = 0; done < 48000 / 20; done += blockSize)
        {
            buffer.makeCopyOf (input);
            stage.processBlock (buffer, midi);
        }

        for (int i = 0; i < blockSize; ++i)
        {
            // At or below the middle the signal passes bit for bit.
            if (m <= 0.5f)
                ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i)) << "m " << m;
            else
                ASSERT_NEAR (buffer.getSample (0, i), factor * input.getSample (0, i), 1.0e-5f) << "m " << m;
        }
    }

    // A block larger than the prepared one runs in pieces, with the same blend throughout.
    master = 0.75f;

    for (int done = 0; done < 48000 / 20; done += blockSize)
    {
        juce::AudioBuffer<float> settling (input);
        juce::MidiBuffer midi;
        stage.processBlock (settling, midi);
    }

    // 197 samples, three prepared blocks and five more, tiled from the same input so every sample
    // can be checked against 4.25 x input.
    juce::AudioBuffer<float> large (1, 3 * blockSize + 5);
    for (int i = 0; i < large.getNumSamples(); ++i)
        large.setSample (0, i, input.getSample (0, i % blockSize));

    // Kept before processBlock overwrites large in place.
    const juce::AudioBuffer<float> largeInput (large);
    juce::MidiBuffer midi;
    stage.processBlock (large, midi);

    for (int i = 0; i < large.getNumSamples(); ++i)
        ASSERT_NEAR (large.getSample (0, i), (0.5f * 7.5f + 0.5f) * largeInput.getSample (0, i), 1.0e-5f) << i;
}

TEST (PreAndPostAmpEq, ConvolvesWithTheModelsEmbeddedResponse)
{
    double sampleRate = 0.0;
    const auto response = readResource ("memory:mne1TrR9Ai", sampleRate);

    if (response.empty())
        GTEST_SKIP() << "the first edition's EQ responses are not embedded in this build";

    auto settings = std::make_shared<SoundSettings>();
    settings->name = "Aurora";
    settings->eqSampleLimit = 0;

    // At 1 the stage is fully wet with gain 10, hence the factor of 10 below.
    std::atomic<float> master { 1.0f };
    QX800PreAndPostAmpEq stage (settings);
    stage.parameterValue = TestParameters::knob (master);
    graphtest::prepareStage (stage, sampleRate, blockSize);

    // At the response's own rate: the response as prepared for that rate (normalised, with its
    // level at 48000 Hz).
    ImpulseResponseLoader::Response read;
    read.samples.setSize (1, (int) response.size());
    read.samples.copyFrom (0, 0, response.data(), (int) response.size());
    read.sampleRate = sampleRate;
    // Prepared at its own rate, so the expected samples match what the stage convolves with.
    const auto prepared = ImpulseResponseLoader::prepareForRate (read, sampleRate);

    std::vector<float> expected (prepared.getReadPointer (0), prepared.getReadPointer (0) + prepared.getNumSamples());
    for (auto& sample : expected)
        sample *= 10.0f;

    EXPECT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, expected, 1.0e-3f));

    // m = 0.75: half of 7.5 x the response, half of the dry impulse.
    master = 0.75f;
    // 10 x 0.375 = 3.75, which is 0.5 x 7.5; the dry half then adds 0.5 to the impulse sample.
    for (auto& sample : expected)
        sample *= 0.5f * 0.75f;
    expected[0] += 0.5f;
    EXPECT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, expected, 1.0e-3f));
}
