#include "AmpCollection.h"
#include "stages/CabSimIr.h"
#include "dsp/ImpulseResponseLoader.h"
#include "dsp/IrRateCorrection.h"

#include "GraphTestSupport.h"
#include "HostileCabinetFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using graphtest::normalised;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;

    const std::vector<float> ownResponse { 0.6f, 0.3f, -0.2f, 0.1f };
    const std::vector<float> userResponse { -0.1f, 0.0f, 0.8f, 0.0f, 0.4f };

    // The amp model's own cabinet file; the user's file goes into overridingIrFileName.
    struct CabinetStage : ::testing::Test
    {
        CabinetStage()
        {
            settings->cabIr.irFileName = temp.writeWav ("own.wav", ownResponse, rate).getFullPathName();
            settings->cabIr.gain = 0.0f;
            userFile = temp.writeWav ("user.wav", userResponse, rate);
        }

        // As the processor hands them over: the choice for the model, then the model.
        void useFile (const juce::String& name)
        {
            settings->cabIr.overridingIrFileName = name;
            stage->setChoice (selection.chooseCabinet (settings.get()));
            stage->setSoundSettings (settings);
        }

        std::unique_ptr<CabSimIr> makeStage()
        {
            return std::make_unique<CabSimIr> (settings, 0.0f, selection.chooseCabinet (settings.get()));
        }

        graphtest::TempFolder temp;
        AmpCollection selection;
        juce::File userFile;
        std::shared_ptr<SoundSettings> settings = std::make_shared<SoundSettings>();
        std::unique_ptr<CabSimIr> stage;
    };
}

TEST_F (CabinetStage, PlaysTheUserFileWhileNamedElseTheModelsOwn)
{
    stage = makeStage();
    graphtest::prepareStage (*stage, rate, blockSize);
    EXPECT_TRUE (graphtest::waitForImpulseOutput (*stage, blockSize, normalised (ownResponse)));

    useFile (userFile.getFullPathName());
    EXPECT_TRUE (graphtest::waitForImpulseOutput (*stage, blockSize, normalised (userResponse)));

    // Back to position 0: the name is emptied and the model's own cabinet returns.
    useFile ({});
    EXPECT_TRUE (graphtest::waitForImpulseOutput (*stage, blockSize, normalised (ownResponse)));
}

TEST_F (CabinetStage, DefinitionThatNamesAUserFilePlaysItFromTheStart)
{
    settings->cabIr.overridingIrFileName = userFile.getFullPathName();
    stage = makeStage();
    graphtest::prepareStage (*stage, rate, blockSize);
    EXPECT_TRUE (graphtest::waitForImpulseOutput (*stage, blockSize, normalised (userResponse)));
}

TEST_F (CabinetStage, UnusableUserFileKeepsThePreviousResponse)
{
    stage = makeStage();
    graphtest::prepareStage (*stage, rate, blockSize);
    useFile (userFile.getFullPathName());
    ASSERT_TRUE (graphtest::waitForImpulseOutput (*stage, blockSize, normalised (userResponse)));

    const auto text = temp.folder.getChildFile ("notes.wav");
    text.replaceWithText ("this is no audio");
    const auto empty = temp.folder.getChildFile ("empty.wav");
    empty.create();
    const auto deleted = temp.writeWav ("deleted.wav", ownResponse, rate);
    deleted.deleteFile();
    // A WAV cut inside its header: the format reader cannot open it.
    const auto broken = temp.folder.getChildFile ("broken.wav");
    const auto whole = graphtest::makeWav (ownResponse, rate);
    broken.replaceWithData (whole.getData(), 20);

    for (const auto& name : { text.getFullPathName(), empty.getFullPathName(), deleted.getFullPathName(),
                              broken.getFullPathName(), temp.folder.getFullPathName() })
    {
        useFile (name);
        graphtest::settle (*stage, blockSize);
        EXPECT_TRUE (graphtest::waitForImpulseOutput (*stage, blockSize, normalised (userResponse))) << name;
    }
}

TEST_F (CabinetStage, UnusableUserFileAtTheStartGivesTheModelsOwn)
{
    // A state may name a file that exists but holds no response: the new stage plays the
    // model's own cabinet, not the bare signal.
    const auto text = temp.folder.getChildFile ("notes.wav");
    text.replaceWithText ("this is no audio");
    const auto noSamples = temp.writeWav ("no-samples.wav", {}, rate);

    juce::StringArray names { text.getFullPathName(), noSamples.getFullPathName(), temp.folder.getFullPathName() };

    // Nor does a preparation, which reads the response there and then, open or read these.
    for (const auto& hostile : HostileCabinetFiles::make (temp.folder.getChildFile ("hostile")))
        names.add (hostile.path);

    for (const auto& name : names)
    {
        settings->cabIr.overridingIrFileName = name;
        stage = makeStage();
        graphtest::prepareStage (*stage, rate, blockSize);
        EXPECT_TRUE (graphtest::waitForImpulseOutput (*stage, blockSize, normalised (ownResponse))) << name.substring (0, 200);
    }
}

TEST_F (CabinetStage, UserFileIsCutAtFiveSeconds)
{
    // At 1000 Hz five seconds are 5000 samples; the second tap lies beyond them.
    constexpr double lowRate = 1000.0;
    std::vector<float> response (6000, 0.0f);
    response[0] = 1.0f;
    response[5500] = 1.0f;

    const auto file = temp.writeWav ("long.wav", response, lowRate);
    settings->cabIr.overridingIrFileName = file.getFullPathName();
    stage = makeStage();
    graphtest::prepareStage (*stage, lowRate, blockSize);

    // The cut response carries its level at 48000 Hz.
    const auto read = ImpulseResponseLoader::read (file, 5000);
    std::vector<float> cut (5600, 0.0f);
    cut[0] = 0.125f * IrRateCorrection::factorFor (read.samples, read.sampleRate, lowRate);
    EXPECT_TRUE (graphtest::waitForImpulseOutput (*stage, blockSize, cut));
}
