// Audio blocks on one thread while the message thread hands new amp definitions and cabinets to
// the running stages. Meant to run under ThreadSanitizer as well: real threads, real shared data.
#include "MultiIrComponent.h"
#include "TorvoAudioProcessor.h"
#include "stages/AmpIr.h"
#include "stages/CabSimIr.h"
#include "stages/EQWithIR.h"
#include "stages/GainProcessor.h"
#include "stages/QX800PreAndPostAmpEq.h"

#include "GraphTestSupport.h"
#include "TestParameters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 128;
    // The switching loops run for this wall time, so how many rounds they get through depends on
    // the machine's speed.
    constexpr auto switchingTime = std::chrono::seconds (2);

    // Fills both channels with the next piece of a quiet sine; `phase` carries on across blocks.
    void fillSine (juce::AudioBuffer<float>& buffer, float& phase)
    {
        // The phase advances 0.03 per sample and the same value is written to every channel, so
        // both channels carry identical input.
        for (int i = 0; i < buffer.getNumSamples(); ++i, phase += 0.03f)
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample (channel, i, 0.25f * std::sin (phase));
    }

    // Only channel 0 is checked. In the first test the chain processes only that channel, through
    // a mono view.
    bool firstChannelFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (0, i)))
                return false;

        return true;
    }

    // Runs `processOne` on its own thread until stopped; remembers whether any output was not finite.
    class AudioThread
    {
    public:
        // Any callable is accepted and copied into the thread's lambda. `mutable` lets a callable
        // with a non-const call operator be invoked.
        template <typename Fn>
        explicit AudioThread (Fn processOne)
            : thread ([this, processOne]() mutable
                      {
                          // The buffer is allocated once on the audio thread and refilled each
                          // block, so no allocation happens inside the loop.
                          juce::AudioBuffer<float> buffer (2, blockSize);
                          juce::MidiBuffer midi;
                          float phase = 0.0f;

                          // `stop` is checked only between blocks, so a block in progress always
                          // completes before finish() can join.
                          while (! stop.load())
                          {
                              fillSine (buffer, phase);
                              processOne (buffer, midi);

                              if (! firstChannelFinite (buffer))
                                  notFinite = true;

                              // The count goes up after the finiteness check, so waitForBlocks
                              // sees only fully processed blocks.
                              blocks.fetch_add (1);
                          }
                      })
        {
        }

        // Joining in the destructor keeps the thread from outliving `this`, which its lambda
        // captured.
        ~AudioThread() { finish(); }

        void finish()
        {
            stop = true;

            // The joinable check lets finish() run twice: once explicitly and again from the
            // destructor.
            if (thread.joinable())
                thread.join();
        }

        std::atomic<bool> stop { false }, notFinite { false };
        std::atomic<int> blocks { 0 };

    private:
        // `thread` is declared after the atomics, so they are initialised before it starts and
        // reads them. Moving it above them would let the thread touch unconstructed members.
        std::thread thread;
    };

    // Waits (bounded) until the audio thread has run at least `count` more blocks.
    void waitForBlocks (const AudioThread& audio, int count)
    {
        // The target is relative to the count at entry. The 10 second deadline means a stalled
        // audio thread makes this return rather than hang, and no failure is reported here.
        const auto target = audio.blocks.load() + count;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (audio.blocks.load() < target && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

TEST (StageConcurrency, StagesTakeNewDefinitionsAndCabinetsWhileAudioRuns)
{
    graphtest::TempFolder temp;
    const std::vector<float> ampA { 0.9f, 0.1f, -0.3f }, ampB { -0.2f, 0.7f, 0.0f, 0.2f };
    const std::vector<float> cabA { 0.5f, 0.5f }, cabB { 1.0f, 0.0f, -0.4f }, cabCustom { 0.3f, -0.6f, 0.3f };

    // Each definition reuses the amp response for both EQ band files and applies one gain
    // everywhere. The drive range becomes {-gain, gain} and the output range {-2*gain, gain}, so
    // for "Copper" with gain 2 the minimums are -2 and -4, as checked at the end.
    auto makeSettings = [&] (const char* name, const std::vector<float>& amp, float gain)
    {
        auto settings = std::make_shared<SoundSettings>();
        settings->name = name;
        settings->ampIr = { temp.writeWav (juce::String (name) + "-amp.wav", amp, rate).getFullPathName(), {}, gain };
        settings->cabIr.gain = gain;
        settings->eqBands[0] = { temp.writeWav (juce::String (name) + "-low.wav", amp, rate).getFullPathName(),
                                 temp.writeWav (juce::String (name) + "-high.wav", amp, rate).getFullPathName(), gain, 0.5f };
        settings->maxMin[SoundSettings::driveRange] = { -gain, gain };
        settings->maxMin[SoundSettings::outputRange] = { -2.0f * gain, gain };
        return settings;
    };

    const auto settingsA = makeSettings ("Aurora", ampA, 0.5f);
    const auto settingsB = makeSettings ("Copper", ampB, 2.0f);

    // The MemoryBlocks stay in this vector for the whole test, because each FactoryIr is handed
    // only a raw pointer and a size into their bytes.
    std::vector<juce::MemoryBlock> factoryData { graphtest::makeWav (cabA, rate), graphtest::makeWav (cabB, rate) };
    AmpCollection selection;
    for (auto& data : factoryData)
        selection.factoryIrs.push_back (std::make_unique<FactoryIr> (FactoryIr { "Cabinet", data.getData(), (int) data.getSize() }));
    const auto customFile = temp.writeWav ("custom.wav", cabCustom, rate);

    // The stages' parameters are built from these atomics through TestParameters::knob. The loop
    // below changes band and master while audio runs.
    std::atomic<float> drive { 0.5f }, band { 0.2f }, master { 0.8f }, output { 0.5f };

    GainProcessor driveGain (settingsA, SoundSettings::driveRange);
    AmpIr ampIr (settingsA, settingsA->ampIr.gain);
    EQWithIR bass (settingsA, 0);
    QX800PreAndPostAmpEq eq (settingsA);
    CabSimIr cabinet (settingsA, settingsA->cabIr.gain, selection.chooseCabinet (settingsA.get()));
    GainProcessor outputGain (settingsA, SoundSettings::outputRange);

    driveGain.parameterValue = TestParameters::knob (drive);
    bass.parameterValue = TestParameters::knob (band);
    eq.parameterValue = TestParameters::knob (master);
    outputGain.parameterValue = TestParameters::knob (output);

    // Processing order: drive, pre/post EQ, amp, bass band, cabinet, output. Each stage runs in
    // place on the same buffer.
    std::vector<TorvoAudioProcessorBase*> chain { &driveGain, &eq, &ampIr, &bass, &cabinet, &outputGain };

    for (auto* stage : chain)
    {
        // Every stage is prepared and given settingsA before the audio thread starts, so the first
        // block already has a definition.
        graphtest::prepareStage (*stage, rate, blockSize);
        stage->setSoundSettings (settingsA);
    }

    {
        AudioThread audio ([&chain] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
                           {
                               // The mono buffer wraps the first channel's write pointer without
                               // copying, so the stages write straight into channel 0 and channel
                               // 1 keeps the raw sine.
                               juce::AudioBuffer<float> mono (buffer.getArrayOfWritePointers(), 1, buffer.getNumSamples());

                               for (auto* stage : chain)
                                   stage->processBlock (mono, midi);
                           });

        const auto end = std::chrono::steady_clock::now() + switchingTime;

        // Even rounds switch to settingsB and odd rounds back to settingsA, so round 0 already
        // changes the definition.
        for (int round = 0; std::chrono::steady_clock::now() < end; ++round)
        {
            const auto& settings = (round % 2) == 0 ? settingsB : settingsA;

            for (auto* stage : chain)
                stage->setSoundSettings (settings);

            // Every third round (round % 3 == 2) picks the custom file, while the factory index
            // cycles with round % 3.
            selection.customIrInUse = (round % 3) == 2;
            selection.customIrFilename = customFile.getFullPathName();
            selection.selectedFactoryIr = round % 3;
            // The cabinet gets its new choice before its new settings, the same order that
            // `choose` uses in the next test.
            cabinet.setChoice (selection.chooseCabinet (settings.get()));
            cabinet.setSoundSettings (settings);

            // band steps through 0, 0.25, 0.5, 0.75 and 1.0. master steps from 0.4 to 0.9.
            band = (round % 5) * 0.25f;
            master = 0.4f + 0.1f * (float) (round % 6);

            // Give the audio thread a few blocks between switches, sometimes none at all.
            if (round % 4 != 0)
                waitForBlocks (audio, 1);
        }

        // Joining before the checks makes the block count final and ensures no block is still
        // writing notFinite.
        audio.finish();
        EXPECT_GT (audio.blocks.load(), 0);
        EXPECT_FALSE (audio.notFinite.load());
    }

    // The last request wins: hand over a final choice and wait for it on this thread.
    selection.customIrInUse = true;
    // customIrFilename still names customFile from the loop, so this choice selects the custom
    // cabinet under settingsB.
    cabinet.setChoice (selection.chooseCabinet (settingsB.get()));
    for (auto* stage : chain)
        stage->setSoundSettings (settingsB);

    // Copper's amp gain is 2, so each normalised sample of ampB is expected at three times its
    // value.
    auto expectedAmp = graphtest::normalised (ampB);
    for (auto& sample : expectedAmp)
        sample *= 1.0f + settingsB->ampIr.gain;
    // The helper waits for the output to match, because the handover may land some time after
    // setSoundSettings returns.
    EXPECT_TRUE (graphtest::waitForImpulseOutput (ampIr, blockSize, expectedAmp));

    auto expectedCabinet = graphtest::normalised (cabCustom);
    for (auto& sample : expectedCabinet)
        sample *= 1.0f + settingsB->cabIr.gain;
    // The custom response is scaled by 1 + cabIr.gain, which is 3 for Copper.
    EXPECT_TRUE (graphtest::waitForImpulseOutput (cabinet, blockSize, expectedCabinet));

    // Copper's gain of 2 gives a drive minimum of -2 and an output minimum of -2 * 2 = -4. Both
    // confirm the gain stages hold settingsB's ranges.
    EXPECT_EQ (driveGain.getRange().minDb, -2.0f);
    EXPECT_EQ (outputGain.getRange().minDb, -4.0f);
}

TEST (StageConcurrency, TwoThreadsPostToOneCabinetStageAndTheLastPostWins)
{
    // A host thread restores a state that names the user's file while the message thread picks a
    // factory cabinet, or while a graph prepares the stage there. Each writes the choice and hands
    // it over, then posts, under one lock as the processor does; a preparation posts the choice the
    // stage holds. Whichever post comes last is what plays. The file is long, so its read takes a
    // while: a post that began earlier could otherwise land last.
    graphtest::TempFolder temp;
    const std::vector<float> cabA { 0.5f, 0.5f }, cabB { 1.0f, 0.0f, -0.4f };
    // One second of samples at 48 kHz: a sine decaying with a 4000-sample time constant. The
    // length makes reading the file slow.
    std::vector<float> cabFile (48000);
    for (size_t i = 0; i < cabFile.size(); ++i)
        cabFile[i] = std::exp (-(float) i / 4000.0f) * std::sin (0.05f * (float) i);

    auto settings = std::make_shared<SoundSettings>();
    // With a cabinet gain of 0.5, every expected response is scaled by 1.5.
    settings->cabIr.gain = 0.5f;

    std::vector<juce::MemoryBlock> factoryData { graphtest::makeWav (cabA, rate), graphtest::makeWav (cabB, rate) };
    AmpCollection selection;
    for (auto& data : factoryData)
        selection.factoryIrs.push_back (std::make_unique<FactoryIr> (FactoryIr { "Cabinet", data.getData(), (int) data.getSize() }));
    selection.customIrFilename = temp.writeWav ("long.wav", cabFile, rate).getFullPathName();

    CabSimIr cabinet (settings, settings->cabIr.gain, selection.chooseCabinet (settings.get()));
    graphtest::prepareStage (cabinet, rate, blockSize);
    std::mutex processorLock;

    // Writing the selection, choosing and posting under one lock means chooseCabinet always reads
    // the selection that this same call just wrote.
    const auto choose = [&] (const std::function<void()>& writeChoice)
    {
        const std::lock_guard<std::mutex> locked (processorLock);
        writeChoice();
        cabinet.setChoice (selection.chooseCabinet (settings.get()));
        cabinet.setSoundSettings (settings);
    };

    const auto expectedFor = [&] (const std::vector<float>& response)
    {
        auto expected = graphtest::normalised (response);
        // Padding or cutting to 64 samples lets the two-sample factory responses and the long file
        // be compared over the same window.
        expected.resize (64, 0.0f);
        for (auto& sample : expected)
            sample *= 1.0f + settings->cabIr.gain;
        return expected;
    };

    const std::vector<std::vector<float>> expectedFactory { expectedFor (cabA), expectedFor (cabB) };
    const auto expectedFile = expectedFor (cabFile);

    for (int round = 0; round < 24; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        // A fresh flag each round. Both threads spin on it, so they start together and the order
        // of their posts varies from round to round.
        std::atomic<bool> go { false };

        std::thread host ([&]
        {
            while (! go.load()) {}
            choose ([&] { selection.customIrInUse = true; });
        });

        std::thread message ([&]
        {
            while (! go.load()) {}

            // On every third round the message thread prepares instead of choosing. It writes no
            // selection field, so the host's post sets customIrInUse and the file is expected
            // whichever post lands last.
            if (round % 3 == 2)
            {
                // The preparation puts the stage's own choice back in place.
                cabinet.prepareToPlay (rate, blockSize);
                return;
            }

            choose ([&]
            {
                selection.customIrInUse = false;
                selection.selectedFactoryIr = round % 2;
            });
        });

        // The flag is raised only after both threads exist, so neither starts ahead of the other.
        go = true;
        host.join();
        message.join();

        // The expectation comes from the selection after both threads have joined. The lock
        // serialised the writes, so this is the last written choice. For example, in round 1, if
        // the message thread locks second, customIrInUse is false, selectedFactoryIr is 1, and
        // cabB is expected.
        const auto& expected = selection.customIrInUse.load() ? expectedFile
                                                              : expectedFactory[(size_t) selection.selectedFactoryIr.load()];
        // ASSERT stops at the first failing round, and the trace names that round.
        ASSERT_TRUE (graphtest::waitForImpulseOutput (cabinet, blockSize, expected))
            << (selection.customIrInUse.load() ? "the file" : "a factory cabinet") << " is chosen";
    }
}

TEST (StageConcurrency, ProcessorSwitchesAmpModelsAndCabinetsWhileAudioRuns)
{
    TorvoAudioProcessor processor;
    auto& amps = processor.getAmpCollection();

    // Amp switching needs two models to alternate between, so the test skips otherwise.
    if (amps.amps.size() < 2)
        GTEST_SKIP() << "needs at least two embedded amp models";

    graphtest::TempFolder temp;
    const auto customFile = temp.writeWav ("custom.wav", { 0.4f, 0.2f, -0.1f }, rate);

    // The rate and block size are set before prepareToPlay, as a host would do.
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    AudioThread audio ([&processor] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
                       {
                           processor.processBlock (buffer, midi);
                       });

    const auto end = std::chrono::steady_clock::now() + switchingTime;
    const auto numFactory = (int) amps.factoryIrs.size();

    for (int round = 0; std::chrono::steady_clock::now() < end; ++round)
    {
        // currentAmpIndex cycles through the models, and soundSettingsChanged is called right
        // after each change.
        amps.currentAmpIndex = round % (int) amps.amps.size();
        processor.soundSettingsChanged (true);

        amps.customIrInUse = (round % 3) == 2;
        amps.customIrFilename = customFile.getFullPathName();
        // The guard avoids a modulo by zero when there are no factory cabinets.
        amps.selectedFactoryIr = numFactory > 0 ? round % numFactory : 0;
        // The cabinet is switched off on every seventh round (round % 7 == 6).
        amps.cabIrOn = (round % 7) != 6;
        processor.updateCabIr();

        if (round % 4 != 0)
            waitForBlocks (audio, 1);
    }

    audio.finish();
    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_FALSE (audio.notFinite.load());
}

TEST (StageConcurrency, ARestoreOnAHostThreadWhileTheMenusReadTheChoice)
{
    // The host restores states on its own thread while the message thread builds the cabinet
    // menu and paints the switch, and audio runs.
    TorvoAudioProcessor processor;
    graphtest::TempFolder temp;
    const auto customFile = temp.writeWav ("custom.wav", { 0.4f, 0.2f, -0.1f }, rate);
    // jmax(1, ...) keeps the modulo in the loop below from dividing by zero when the collection is
    // empty.
    const auto numFactory = juce::jmax (1, (int) processor.getAmpCollection().factoryIrs.size());

    std::vector<juce::MemoryBlock> states;
    for (int i = 0; i < 6; ++i)
    {
        juce::XmlElement xml ("TorvoV100");
        xml.setAttribute ("AmpNr", i % juce::jmax (1, (int) processor.getAmpCollection().amps.size()));
        auto* cab = xml.createNewChildElement ("CabIR");
        cab->setAttribute ("selectedFactoryIr", i % numFactory);
        cab->setAttribute ("customIrInUse", i % 3 == 0 ? 1 : 0);
        cab->setAttribute ("cabIrOn", i % 2);
        // Even states name the real file, and odd states name "gone<i>.wav", which is never
        // written. State 3 sets customIrInUse to 1 with a missing file, so the final check
        // requires that restore not to leave it in use.
        cab->setAttribute ("customIrFilename", i % 2 == 0 ? customFile.getFullPathName()
                                                          : temp.folder.getChildFile ("gone" + juce::String (i) + ".wav").getFullPathName());
        states.emplace_back();
        juce::AudioProcessor::copyXmlToBinary (xml, states.back());
    }

    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    MultiIrComponent chooser (&processor);
    // A 60x60 ARGB image, cleared, that paint draws into off screen.
    juce::Image canvas (juce::Image::ARGB, 60, 60, true);

    AudioThread audio ([&processor] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
                       {
                           processor.processBlock (buffer, midi);
                       });

    std::atomic<bool> restoring { true };
    std::atomic<int> restores { 0 };
    std::thread host ([&]
    {
        // The host cycles through the six states until told to stop.
        for (int round = 0; restoring.load(); ++round)
        {
            const auto& state = states[(size_t) round % states.size()];
            processor.setStateInformation (state.getData(), (int) state.getSize());
            restores.fetch_add (1);
        }
    });

    int menus = 0;
    const auto end = std::chrono::steady_clock::now() + switchingTime;

    // The loop also runs until at least two restores have happened, so menu building overlaps
    // restores even on a slow start.
    while (std::chrono::steady_clock::now() < end || restores.load() < 2)
    {
        const auto menu = chooser.createMenu();
        // The menu is expected to hold at least three items whatever the restored state.
        EXPECT_GE (menu.getNumItems(), 3);
        juce::Graphics g (canvas);
        chooser.paint (g);
        ++menus;
    }

    // The host is stopped and joined before the audio thread finishes, so no restore runs on its
    // own.
    restoring = false;
    host.join();
    audio.finish();

    EXPECT_GT (menus, 0);
    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_FALSE (audio.notFinite.load());

    // Every restore left a choice the stage can load.
    const auto& selection = processor.getAmpCollection();
    // Either the custom file is not in use, or it is the file that exists. A restore naming a
    // missing file must not leave it chosen.
    EXPECT_TRUE (! selection.customIrInUse.load() || selection.customIrFilename == customFile.getFullPathName());
}

TEST (StageConcurrency, HostPreparesOffTheMessageThreadWhileAmpsSwitch)
{
    // A host thread prepares for changing configurations and processes blocks in between (the two
    // never overlap), while the message thread switches amp models and cabinets.
    TorvoAudioProcessor processor;
    auto& amps = processor.getAmpCollection();

    if (amps.amps.size() < 2)
        GTEST_SKIP() << "needs at least two embedded amp models";

    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    constexpr int rounds = 6;
    std::atomic<bool> finished { false }, notFinite { false };
    std::atomic<int> preparations { 0 };

    std::thread host ([&]
    {
        juce::MidiBuffer midi;
        float phase = 0.0f;

        for (int round = 0; round < rounds; ++round)
        {
            // The rate alternates between 44100 and 48000 Hz. Rounds 0 and 3 use 64-sample blocks,
            // and the others use 128.
            const auto hostRate = (round % 2) == 0 ? 44100.0 : 48000.0;
            const auto hostBlock = (round % 3) == 0 ? 64 : blockSize;
            processor.setRateAndBufferSizeDetails (hostRate, hostBlock);
            processor.prepareToPlay (hostRate, hostBlock);
            preparations.fetch_add (1);

            // The buffer is sized to this round's block so that processBlock never receives more
            // samples than were prepared.
            juce::AudioBuffer<float> buffer (2, hostBlock);

            for (int block = 0; block < 20; ++block)
            {
                fillSine (buffer, phase);
                processor.processBlock (buffer, midi);

                if (! firstChannelFinite (buffer))
                    notFinite = true;
            }
        }

        finished = true;
    });

    const auto numFactory = (int) amps.factoryIrs.size();
    auto* messageManager = juce::MessageManager::getInstance();

    // The message thread keeps switching until the host is done. runDispatchLoopUntil(1) services
    // the message queue for about a millisecond each round.
    for (int round = 0; ! finished.load(); ++round)
    {
        amps.currentAmpIndex = round % (int) amps.amps.size();
        processor.soundSettingsChanged (true);

        amps.selectedFactoryIr = numFactory > 0 ? round % numFactory : 0;
        processor.updateCabIr();

        // The host's preparation waits for the message thread, and the graphs prepare their new
        // stages here.
        messageManager->runDispatchLoopUntil (1);
    }

    host.join();
    // Every preparation returned. None was left waiting on the message thread.
    EXPECT_EQ (preparations.load(), rounds);
    EXPECT_FALSE (notFinite.load());
}

TEST (StageConcurrency, HostRestoresRightAfterPreparingOffTheMessageThread)
{
    // A host prepares on its own thread and restores states at once, while the graphs still
    // prepare their new stages on the message thread.
    TorvoAudioProcessor processor;
    const auto numAmps = (int) processor.getAmpCollection().amps.size();

    if (numAmps < 2)
        GTEST_SKIP() << "needs at least two embedded amp models";

    std::vector<juce::MemoryBlock> states;

    // One state per amp model, each carrying only AmpNr.
    for (int i = 0; i < numAmps; ++i)
    {
        juce::XmlElement xml ("TorvoV100");
        xml.setAttribute ("AmpNr", i);
        states.emplace_back();
        juce::AudioProcessor::copyXmlToBinary (xml, states.back());
    }

    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    constexpr int rounds = 8;
    std::atomic<bool> finished { false }, notFinite { false };

    std::thread host ([&]
    {
        juce::MidiBuffer midi;
        float phase = 0.0f;

        for (int round = 0; round < rounds; ++round)
        {
            const auto hostRate = (round % 2) == 0 ? 44100.0 : 48000.0;
            processor.setRateAndBufferSizeDetails (hostRate, blockSize);
            processor.prepareToPlay (hostRate, blockSize);

            // Four restores follow each preparation, 1 ms apart, with amp numbers round to round+3
            // modulo the model count.
            for (int restore = 0; restore < 4; ++restore)
            {
                const auto& state = states[(size_t) (round + restore) % states.size()];
                processor.setStateInformation (state.getData(), (int) state.getSize());
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }

            juce::AudioBuffer<float> buffer (2, blockSize);

            for (int block = 0; block < 10; ++block)
            {
                fillSine (buffer, phase);
                processor.processBlock (buffer, midi);

                if (! firstChannelFinite (buffer))
                    notFinite = true;
            }
        }

        finished = true;
    });

    auto* messageManager = juce::MessageManager::getInstance();

    // The message thread only services its queue here, so the graphs' preparations can run while
    // the host restores.
    while (! finished.load())
        messageManager->runDispatchLoopUntil (1);

    host.join();
    EXPECT_FALSE (notFinite.load());

    // The last restore holds.
    EXPECT_EQ (processor.getAmpCollection().currentAmpIndex.load(), (rounds - 1 + 3) % numAmps);
}
