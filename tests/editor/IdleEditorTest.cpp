// An open editor with nothing to show anew paints nothing, in either edition, whether audio
// runs or not. Both editions' display programs run these cases.
#include "EditorTestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>

using EditorTest::pump;
using EditorTest::pumpUntil;

namespace
{
    // Lies over the whole editor, transparent and deaf to the mouse: any region of the editor
    // that is painted paints it too.
    struct PaintCounter : juce::Component
    {
        PaintCounter() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    };

    struct OpenEditor
    {
        OpenEditor()
        {
            processor.setRateAndBufferSizeDetails (48000.0, 256);
            processor.prepareToPlay (48000.0, 256);

            editor.reset (processor.createEditor());
            editor->addAndMakeVisible (counter);
            counter.setBounds (editor->getLocalBounds());
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (0);
            editor->setVisible (true);

            // Shown once, then whatever opening the editor started has finished.
            pumpUntil ([this] { return counter.paints > 0; });
            juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        }

        ~OpenEditor() { editor.reset(); }

        // Paints of the editor over a second of the message loop.
        int paintsOverASecond()
        {
            counter.paints = 0;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
            return counter.paints;
        }

        TorvoAudioProcessor processor;
        PaintCounter counter;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };
}

TEST (IdleEditor, PaintsNothingWhileNothingChanges)
{
    OpenEditor open;
    ASSERT_GT (open.counter.paints, 0) << "the editor was shown";

    EXPECT_EQ (open.paintsOverASecond(), 0) << "no audio";

    // Audio runs, well below the clip LED's level: the meter has new data but nothing to show.
    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int block = 0; running.load(); ++block)
        {
            for (int i = 0; i < 256; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, 0.05f * std::sin (0.03f * (float) (block * 256 + i)));

            open.processor.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    const auto paintsWhilePlaying = open.paintsOverASecond();
    running = false;
    audio.join();
    EXPECT_EQ (paintsWhilePlaying, 0) << "quiet audio";

    // What does change is painted: a host turns a knob.
    auto* drive = open.processor.getValueTreeState().getParameter ("drive");
    drive->setValueNotifyingHost (drive->getValue() < 0.5f ? 0.9f : 0.1f);
    EXPECT_TRUE (pumpUntil ([&] { return open.counter.paints > 0; }));
}
