/*
 * Checks the two convolution stages that play an amp response and a cabinet response. The response
 * comes from a named file or from factory WAV data in memory. It is normalised to 1 / (8 x
 * sqrt(energy)) and scaled by 1 + gain, and an unusable choice leaves the previous response in
 * place. The cabinet fixture mirrors the processor: an AmpCollection picks the cabinet from its
 * selection fields, and the stage gets that choice and then the settings. Responses load on
 * another thread, so output checks poll with waitForImpulseOutput, settling first where a wrong
 * load must be given time to land.
 */
#include "AmpCollection.h"
#include "stages/AmpIr.h"
#include "stages/CabSimIr.h"
#include "dsp/ImpulseResponseLoader.h"
#include "dsp/IrRateCorrection.h"
#include "dsp/PartitionedConvolution.h"

#include "GraphTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using graphtest::normalised;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;

    // Three responses of different shape and length, so any mix-up between them shows in the
    // output.
    const std::vector<float> responseA { 0.6f, 0.3f, -0.2f, 0.1f };
    const std::vector<float> responseB { -0.1f, 0.0f, 0.8f, 0.0f, 0.4f };
    const std::vector<float> responseC { 0.2f, 0.2f, 0.2f, -0.5f, 0.0f, 0.0f, 0.3f };

    std::vector<float> scaled (std::vector<float> response, float factor)
    {
        for (auto& sample : response)
            sample *= factor;

        return response;
    }

    // Two factory cabinets and a custom file, selected through the processor's selection.
    struct CabinetFixture : ::testing::Test
    {
        // factoryData keeps each WAV's bytes for the fixture's lifetime, because a FactoryIr
        // records only their address and size.
        CabinetFixture()
        {
            for (const auto* response : { &responseA, &responseB })
            {
                factoryData.push_back (graphtest::makeWav (*response, rate));
                auto entry = std::make_unique<FactoryIr>();
                entry->displayName = "Cabinet";
                entry->data = factoryData.back().getData();
                entry->size = (int) factoryData.back().getSize();
                selection.factoryIrs.push_back (std::move (entry));
            }

            customFile = temp.writeWav ("custom.wav", responseC, rate);
            // With gain 0 the expected output is the plain normalised response.
            settings->cabIr.gain = 0.0f;
        }

        void select (int factoryIndex, bool custom, const juce::String& customName = {})
        {
            selection.selectedFactoryIr = factoryIndex;
            selection.customIrInUse = custom;
            selection.customIrFilename = customName;
            handOver();
        }

        // As the processor hands the stage the cabinet choice and the amp model.
        void handOver()
        {
            stage.setChoice (selection.chooseCabinet (settings.get()));
            stage.setSoundSettings (settings);
        }

        graphtest::TempFolder temp;
        std::vector<juce::MemoryBlock> factoryData;
        AmpCollection selection;
        juce::File customFile;
        // Declared before stage so it is initialised first: members are built in declaration
        // order, and stage reads this one in its initialiser.
        std::shared_ptr<SoundSettings> settings = std::make_shared<SoundSettings>();
        CabSimIr stage { settings, 0.0f };
    };
}

TEST (IRProcessor, ScalesTheNormalisedResponseByOnePlusGain)
{
    graphtest::TempFolder temp;
    const auto file = temp.writeWav ("amp.wav", responseA, rate);

    // Gain -1 scales by 1 + gain = 0, so the expected output is silence; the third value is the
    // IRSetting default.
    for (const auto gain : { 0.0f, -1.0f, IRSetting().gain })
    {
        SCOPED_TRACE (gain);
        auto settings = std::make_shared<SoundSettings>();
        settings->ampIr.irFileName = file.getFullPathName();
        settings->ampIr.gain = gain;

        AmpIr stage (settings, settings->ampIr.gain);
        graphtest::prepareStage (stage, rate, blockSize);
        stage.setSoundSettings (settings);

        EXPECT_EQ (stage.getName(), "IR");
        EXPECT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, scaled (normalised (responseA), 1.0f + gain)));
    }
}

TEST (IRProcessor, TakesTheResponseNamedBeforePreparationWhenPrepared)
{
    graphtest::TempFolder temp;
    auto settings = std::make_shared<SoundSettings>();
    settings->ampIr.irFileName = temp.writeWav ("amp.wav", responseB, rate).getFullPathName();
    settings->ampIr.gain = 1.0f;

    // No settings at construction. The response named by the settings given next loads only once
    // the stage is prepared, while their gain of 1 is taken at once and doubles the output.
    AmpIr stage (nullptr, 0.0f);
    stage.setSoundSettings (settings);
    EXPECT_EQ (stage.getGain(), 1.0f);

    graphtest::prepareStage (stage, rate, blockSize);
    EXPECT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, scaled (normalised (responseB), 2.0f)));
}

TEST (IRProcessor, AmpResponseThatCannotBeFoundOrReadKeepsThePreviousOne)
{
    graphtest::TempFolder temp;
    const auto good = temp.writeWav ("amp.wav", responseA, rate);
    const auto notAudio = temp.folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("this is no audio file");

    auto settings = std::make_shared<SoundSettings>();
    settings->ampIr.irFileName = good.getFullPathName();
    settings->ampIr.gain = 0.0f;

    AmpIr stage (settings, 0.0f);
    graphtest::prepareStage (stage, rate, blockSize);
    stage.setSoundSettings (settings);
    const auto expected = normalised (responseA);
    ASSERT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, expected));

    // A missing file, an empty name, a text file and an unknown memory name. Each copy changes
    // only the file name, and settle gives any wrongly started load time to replace the response
    // before the check.
    for (const juce::String name : { temp.folder.getChildFile ("missing.wav").getFullPathName(), juce::String(),
                                     notAudio.getFullPathName(), juce::String ("memory:noSuchResource") })
    {
        SCOPED_TRACE (name);
        auto next = std::make_shared<SoundSettings>(*settings);
        next->ampIr.irFileName = name;
        stage.setSoundSettings (next);
        graphtest::settle (stage, blockSize);
        EXPECT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, expected));
    }

    // No definition at all: response and gain stay.
    stage.setSoundSettings (nullptr);
    EXPECT_EQ (stage.getGain(), 0.0f);
    EXPECT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, expected));
}

TEST (IRProcessor, CutsFilesAtFiveSecondsButLoadsDataFromMemoryWhole)
{
    // At 1000 Hz five seconds are 5000 samples; the second tap lies beyond them.
    constexpr double lowRate = 1000.0;
    // Unit taps at 0 and 5500 at 1000 Hz; the 5600 expected samples reach past the second tap.
    std::vector<float> response (6000, 0.0f);
    response[0] = 1.0f;
    response[5500] = 1.0f;

    graphtest::TempFolder temp;
    const auto file = temp.writeWav ("long.wav", response, lowRate);
    const auto data = graphtest::makeWav (response, lowRate);

    AmpCollection selection;
    auto entry = std::make_unique<FactoryIr>();
    entry->data = data.getData();
    entry->size = (int) data.getSize();
    selection.factoryIrs.push_back (std::move (entry));
    // The custom file is in use first, so the stage starts with the file, cut at 5000 samples.
    selection.customIrInUse = true;
    selection.customIrFilename = file.getFullPathName();

    auto settings = std::make_shared<SoundSettings>();
    settings->cabIr.gain = 0.0f;
    CabSimIr stage (settings, 0.0f, selection.chooseCabinet (settings.get()));
    graphtest::prepareStage (stage, lowRate, blockSize);
    stage.setSoundSettings (settings);

    // Both carry their level at 48000 Hz.
    const auto correction = [] (const ImpulseResponseLoader::Response& read)
    {
        return IrRateCorrection::factorFor (read.samples, read.sampleRate, lowRate);
    };

    std::vector<float> cut (5600, 0.0f);
    // The cut leaves one unit tap, energy 1, so normalisation gives 0.125 before the rate
    // correction.
    cut[0] = 0.125f * correction (ImpulseResponseLoader::read (file, 5000));
    EXPECT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, cut));

    // Clearing the custom flag makes chooseCabinet return the factory entry, the same samples read
    // from memory.
    selection.customIrInUse = false;
    stage.setChoice (selection.chooseCabinet (settings.get()));
    stage.setSoundSettings (settings);

    std::vector<float> whole (5600, 0.0f);
    // Read whole there are two unit taps, energy 2, so each becomes 0.125 / sqrt(2) = 0.0884
    // before correction.
    whole[0] = whole[5500] = 0.125f / std::sqrt (2.0f) * correction (ImpulseResponseLoader::read (data.getData(), data.getSize(), 0));
    EXPECT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, whole));
}

TEST_F (CabinetFixture, SwitchesBetweenFactoryCabinetsAndTheCustomFile)
{
    graphtest::prepareStage (stage, rate, blockSize);

    select (0, false);
    EXPECT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, normalised (responseA)));

    select (1, false);
    EXPECT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, normalised (responseB)));

    select (1, true, customFile.getFullPathName());
    EXPECT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, normalised (responseC)));

    // The custom path is still recorded; the factory data wins while the factory is selected.
    select (0, false);
    EXPECT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, normalised (responseA)));

    // With the custom flag set, the custom file wins over factory index 0.
    select (0, true, customFile.getFullPathName());
    EXPECT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, normalised (responseC)));
}

TEST_F (CabinetFixture, ASelectionThatNamesNoUsableResponseKeepsThePreviousCabinet)
{
    graphtest::prepareStage (stage, rate, blockSize);
    select (1, false);
    const auto expected = normalised (responseB);
    ASSERT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, expected));

    struct Case
    {
        const char* what;
        int factoryIndex;
        bool custom;
        juce::String customName;
    };

    // Each case names no usable response: a missing file, the custom flag with no name, an index
    // one past the two entries, and a negative index.
    const Case cases[] {
        { "missing custom file", 0, true, temp.folder.getChildFile ("gone.wav").getFullPathName() },
        { "custom flag without a name", 0, true, {} },
        { "factory index past the list", 2, false, {} },
        { "negative factory index", -1, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        select (c.factoryIndex, c.custom, c.customName);
        graphtest::settle (stage, blockSize);
        EXPECT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, expected));
    }

    // The gain still follows the definition; an empty definition keeps it.
    settings->cabIr.gain = 1.0f;
    // Index 5 names no cabinet, yet the gain of 1 is still taken from the settings. With the
    // response kept, the output is B doubled.
    select (5, false);
    EXPECT_EQ (stage.getGain(), 1.0f);
    stage.setSoundSettings (nullptr);
    EXPECT_EQ (stage.getGain(), 1.0f);
    EXPECT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, scaled (expected, 2.0f)));
}

TEST_F (CabinetFixture, AStageThatHoldsNoResponseTakesAFactoryCabinetNotTheBareSignal)
{
    // Named before the stage was ever prepared, as at start-up after a restore.
    const auto notAudio = temp.folder.getChildFile ("notes.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("this is no audio file"));
    const auto empty = temp.writeWav ("empty.wav", {}, rate);
    const auto gone = temp.folder.getChildFile ("gone.wav").getFullPathName();

    struct Case
    {
        const char* what;
        int factoryIndex;
        bool custom;
        juce::String customName;
        const std::vector<float>& expected;
    };

    // Each case falls back to a factory cabinet. It uses the selected index 1 when the custom file
    // is unusable, and the first entry, A, when the index names none.
    const Case cases[] {
        { "missing custom file", 1, true, gone, responseB },
        { "text file named .wav", 1, true, notAudio.getFullPathName(), responseB },
        { "WAV without samples", 1, true, empty.getFullPathName(), responseB },
        { "factory index past the list", 5, false, {}, responseA },
        { "missing file and no factory index", -2, true, gone, responseA },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        selection.selectedFactoryIr = c.factoryIndex;
        selection.customIrInUse = c.custom;
        selection.customIrFilename = c.customName;

        // A new stage per case, given the choice and settings before prepareStage, so it has no
        // earlier response to keep.
        CabSimIr fresh (settings, 0.0f, selection.chooseCabinet (settings.get()));
        fresh.setSoundSettings (settings);
        graphtest::prepareStage (fresh, rate, blockSize);
        EXPECT_TRUE (graphtest::waitForImpulseOutput (fresh, blockSize, normalised (c.expected)));
    }
}

TEST_F (CabinetFixture, TellsWhenItsResponseIsInPlace)
{
    // Chosen before preparation: built while the stage is prepared, in place for the first block.
    selection.selectedFactoryIr = 1;
    handOver();
    graphtest::prepareStage (stage, rate, blockSize);
    EXPECT_TRUE (stage.isSettled());
    EXPECT_LE (graphtest::maxDifference (graphtest::impulseOutput (stage, blockSize, (int) responseB.size()),
                                         normalised (responseB)), 1.0e-4f);

    // Another cabinet: not settled until the blocks have taken it and cross-faded to it.
    select (0, false);
    EXPECT_FALSE (stage.isSettled());

    // Polls for up to 20 s, one silent block and a 2 ms sleep per round, since the stage takes the
    // new response and cross-fades only while blocks run.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;

    while (! stage.isSettled() && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        graphtest::runSilence (stage, blockSize, 1);
        juce::Thread::sleep (2);
    }

    ASSERT_TRUE (stage.isSettled());
    // The reset clears the tail of the blocks run while polling, before the impulse is measured.
    stage.reset();
    EXPECT_LE (graphtest::maxDifference (graphtest::impulseOutput (stage, blockSize, (int) responseA.size()),
                                         normalised (responseA)), 1.0e-4f);
}

TEST_F (CabinetFixture, TheFirstBlockAfterAChangeStartsTheCrossFadeInRealTimeAndNot)
{
    // Not in real time the block right after the change waits for the load; in real time the
    // load is waited out here. Either way that block starts the cross-fade, and the new cabinet
    // plays alone once it has run.
    graphtest::prepareStage (stage, rate, blockSize);

    // The first round runs not in real time. setNonRealtime(false) at the end of each round leaves
    // the next round and later checks in real time.
    for (const bool nonRealtime : { true, false })
    {
        SCOPED_TRACE (nonRealtime ? "not in real time" : "in real time");
        select (0, false);
        ASSERT_TRUE (graphtest::waitForImpulseOutput (stage, blockSize, normalised (responseA)));

        stage.setNonRealtime (nonRealtime);
        select (1, false);

        // Only in real time does the loop wait on isLoading, with 1 ms sleeps, so the following
        // impulse meets a finished load.
        if (! nonRealtime)
            while (stage.isLoading())
                juce::Thread::sleep (1);

        // The first impulse runs as the cross-fade starts, so its output still differs from B by
        // more than 0.05.
        EXPECT_GT (graphtest::maxDifference (graphtest::impulseOutput (stage, blockSize, (int) responseB.size()),
                                             normalised (responseB)), 0.05f);

        // Enough blocks to cover the cross-fade, plus one. If crossfadeSeconds were 0.05, 2400
        // samples / 64 = 37.5 rounds up to 38, plus one is 39.
        graphtest::runSilence (stage, blockSize, (int) std::ceil (PartitionedConvolution::crossfadeSeconds * rate / blockSize) + 1);
        EXPECT_TRUE (stage.isSettled());
        EXPECT_LE (graphtest::maxDifference (graphtest::impulseOutput (stage, blockSize, (int) responseB.size()),
                                             normalised (responseB)), 1.0e-4f);

        stage.setNonRealtime (false);
    }
}
