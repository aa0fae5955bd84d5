// The second edition's panel: its amp bar, the three-way cabinet switch and the main component.
#include "AmpButtonBar.h"
#include "stages/TorvoAudioProcessorBase.h"
#include "AmpLookAndFeel.h"
#include "CabinetFileChooser.h"
#include "EditorImages.h"
#include "EditorTestSupport.h"
#include "HostileCabinetFiles.h"
#include "KelpinTestSupport.h"
#include "ThreeWayIRFileSwitch.h"
#include "stages/TorvoAudioProcessorBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace KelpinTest;
using EditorTest::findChild;
using EditorTest::pump;
using EditorTest::pumpUntil;
using EditorTest::takeAlert;

namespace
{
    // Records every position the switch told its listeners.
    struct SwitchRecorder : ThreeWayIRFileSwitch::Listener
    {
        // Called by the switch for each notification; records the position and the file path the
        // switch reports at that moment.
        void threeWaySwitchChanged (ThreeWayIRFileSwitch* changed) override
        {
            told.push_back (changed->getState());
            paths.add (changed->getFilePath());
        }

        std::vector<int> told;
        juce::StringArray paths;
    };

    // The file dialog replaced: remembers where it starts and answers with the queued file.
    struct FakeDialog
    {
        // Installs a replacement dialog in CabinetFileChooser for as long as this object lives.
        // Each call records its start file and counts itself, then answers at once with next or
        // keeps the answer for the test.
        FakeDialog()
        {
            CabinetFileChooser::setDialog ([this] (const juce::File& start, std::function<void (const juce::File&)> answer)
            {
                starts.push_back (start);
                ++opened;

                // With answerLater set, the callback is stored so the test can answer after, for
                // example, closing the panel.
                if (answerLater)
                    pending = std::move (answer);
                else
                    answer (next);
            });
        }

        // Installs an empty function again, so the dialog's lambda, which captures this, is not
        // kept after the object is gone.
        ~FakeDialog() { CabinetFileChooser::setDialog ({}); }

        // The answer for the next dialog; the cancel case passes a default-constructed File.
        juce::File next;
        bool answerLater = false;
        std::function<void (const juce::File&)> pending;
        std::vector<juce::File> starts;
        int opened = 0;
    };

    // Calls mouseDown directly with a built event, so the press reaches the component without
    // desktop hit testing. By default it uses y 10 and the left button.
    void press (juce::Component& component, int x, int y = 10,
                juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Point<float> position ((float) x, (float) y);
        const auto now = juce::Time::getCurrentTime();
        // The component is both the event and the originating component, the position is in its
        // own coordinates, and the click count is 1.
        const juce::MouseEvent event (source, position, buttons, juce::MouseInputSource::defaultPressure,
                                      juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                      juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                                      &component, &component, now, position, now, 1, false);
        component.mouseDown (event);
    }

    juce::Image snapshotOf (juce::Component& component, juce::Rectangle<int> area)
    {
        // Paints the component and its children into a new image at scale 1.
        return component.createComponentSnapshot (area, true, 1.0f);
    }

    // How many pixels of the two images differ by more than a rounding step.
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        // Compares only the area the two images share. A channel difference of up to 2 counts as
        // equal, to allow for rounding when the images are composited.
        int count = 0;

        for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
            for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                if (std::abs (p.getRed() - q.getRed()) > 2 || std::abs (p.getGreen() - q.getGreen()) > 2
                    || std::abs (p.getBlue() - q.getBlue()) > 2 || std::abs (p.getAlpha() - q.getAlpha()) > 2)
                    ++count;
            }

        return count;
    }

    // The embedded image as the switch draws it on a transparent 40 x 40 area.
    juce::Image drawn (const juce::Image& image)
    {
        // A cleared canvas with the image drawn unscaled at 0, 0, to compare with the switch's
        // top-left 40 x 40.
        juce::Image canvas (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (canvas);
        g.drawImageAt (image, 0, 0);
        return canvas;
    }

    juce::File home()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }

    // Counts the host notifications of one parameter.
    struct HostSpy : juce::AudioProcessorListener
    {
        // Registers in the constructor and removes itself in the destructor, so a spy must not
        // outlive its processor.
        HostSpy (juce::AudioProcessor& p, int index) : processor (p), parameterIndex (index) { processor.addListener (this); }
        ~HostSpy() override { processor.removeListener (this); }

        // Records the normalised values the host receives; the tests below expect plain position 2
        // to arrive as 1.0 and position 1 as 0.5.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            if (index == parameterIndex)
                values.push_back (value);
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::AudioProcessor& processor;
        int parameterIndex;
        std::vector<float> values;
    };

    // The open second-edition panel of a prepared processor with two amp models.
    struct KelpinPanel : ::testing::Test
    {
        // Members are built before this body runs, so the editor member is already open when the
        // models are given and the processor is prepared.
        KelpinPanel()
        {
            giveAmps (processor);
            prepare (processor);
        }

        // Searched for in the open editor on each call, not stored.
        AmpButtonBar& bar()                  { return *findChild<AmpButtonBar> (*editor); }
        ThreeWayIRFileSwitch& cabinetSwitch() { return bar().getCabinetSwitch(); }
        SoundSettings& amp()                 { return *processor.getCurrentSoundSettings(); }

        int cabinetParameterIndex()
        {
            // Index of the cabinet position parameter, the one HostSpy filters on.
            return processor.getValueTreeState().getParameter (ParameterIds::cabSimType)->getParameterIndex();
        }

        // Gives every amp-graph stage another amp model, so a hand-over of the current one shows.
        void giveStagesAnotherModel()
        {
            // Only nodes whose processor is a TorvoAudioProcessorBase get the other model; the
            // other nodes are skipped.
            for (auto* node : processor.getSoundSettingsNodes())
                if (auto* stage = dynamic_cast<TorvoAudioProcessorBase*> (node->getProcessor()))
                    stage->setSoundSettings (other);
        }

        // The current model was handed to the stages since giveStagesAnotherModel.
        bool stagesHoldTheCurrentModel()
        {
            // Each of the stages holds its own reference; the amp list holds one more.
            return processor.getCurrentSoundSettings().use_count() > processor.getSoundSettingsNodes().size();
        }

        // Declared before editor, so the processor is built first and destroyed only after the
        // editor has gone.
        TorvoAudioProcessor processor;
        // A separate model, so a stage that holds it holds no reference to the current one.
        std::shared_ptr<SoundSettings> other = makeAmp ("Other");
        EditorTest::OpenEditor editor { processor };
    };
}

namespace
{
    // A switch on its own, with a recording listener and the dialog replaced.
    struct ThreeWaySwitch : ::testing::Test
    {
        // Sized 70 x 70 as on the panel; the press cases below show the left part ending at x 31
        // and the dialog part starting at x 32.
        ThreeWaySwitch()
        {
            cabinetSwitch.setSize (70, 70);
            cabinetSwitch.addListener (&recorder);
        }

        // Removes the listener before the members go; dialog, declared first, is destroyed last
        // and puts the default dialog back.
        ~ThreeWaySwitch() override { cabinetSwitch.removeListener (&recorder); }

        FakeDialog dialog;
        ThreeWayIRFileSwitch cabinetSwitch;
        SwitchRecorder recorder;
    };
}

TEST_F (ThreeWaySwitch, PressesOnItsTwoParts)
{
    // Added twice, yet each case below expects exactly one recorded position.
    cabinetSwitch.addListener (&recorder); // a second time: still told once

    struct Case
    {
        const char* what;
        int from;
        int x;
        juce::ModifierKeys buttons;
        int expected; // -1: the file dialog opens, nothing is told
    };

    const auto left = juce::ModifierKeys::leftButtonModifier;
    // In the left part any button moves 0 to 2 and 2 or 1 to 0; from x 32 any button opens the
    // dialog and the position stays.
    const Case cases[] {
        { "x 31 at 0", 0, 31, left, 2 },
        { "x 31 at 2", 2, 31, left, 0 },
        { "x 31 at 1", 1, 31, left, 0 },
        { "x 0 at 1", 1, 0, left, 0 },
        { "right button, x 10", 0, 10, juce::ModifierKeys::rightButtonModifier, 2 },
        { "middle button, x 10", 2, 10, juce::ModifierKeys::middleButtonModifier, 0 },
        { "x 32", 0, 32, left, -1 },
        { "x 32, right button", 2, 32, juce::ModifierKeys::rightButtonModifier, -1 },
        { "x 69", 1, 69, left, -1 },
    };

    for (const auto& c : cases)
    {
        // Set without notification, so the recorder holds only what the press tells.
        cabinetSwitch.setState (c.from, false);
        recorder.told.clear();
        // Dialog count before the press, to see whether this press opened it.
        const auto opened = dialog.opened;

        press (cabinetSwitch, c.x, 10, c.buttons);

        if (c.expected < 0)
        {
            EXPECT_EQ (dialog.opened, opened + 1) << c.what;
            EXPECT_TRUE (recorder.told.empty()) << c.what;
            EXPECT_EQ (cabinetSwitch.getState(), c.from) << c.what;
        }
        else
        {
            EXPECT_EQ (dialog.opened, opened) << c.what;
            EXPECT_EQ (recorder.told, std::vector<int> { c.expected }) << c.what;
            EXPECT_EQ (cabinetSwitch.getState(), c.expected) << c.what;
        }
    }
}

TEST_F (ThreeWaySwitch, PositionOneIsToldForEveryNewFileAndNothingElseRepeats)
{
    // Under Music in the home folder, where the chooser accepts files, as the custom-file test
    // below shows.
    const auto first = writeCabinetWav (homeFile ("Music/IRs/first.wav"));
    const auto second = writeCabinetWav (homeFile ("Music/IRs/second.wav"));

    dialog.next = first;
    // x 50 lies in the dialog part; each accepted file is told as position 1, even when the switch
    // already stands at 1.
    press (cabinetSwitch, 50);
    dialog.next = second;
    press (cabinetSwitch, 50);

    EXPECT_EQ (recorder.told, (std::vector<int> { 1, 1 }));
    EXPECT_EQ (recorder.paths, juce::StringArray (first.getFullPathName(), second.getFullPathName()));
    EXPECT_EQ (cabinetSwitch.getFilePath(), second.getFullPathName());

    // The path stays when the switch leaves 1.
    press (cabinetSwitch, 5);
    // x 5 from position 1 moves the switch to 0, as in the press cases.
    EXPECT_EQ (cabinetSwitch.getState(), 0);
    EXPECT_EQ (cabinetSwitch.getFilePath(), second.getFullPathName());

    // Without notification nothing is told; the same position twice does nothing at all.
    recorder.told.clear();
    // setState with false never notifies, and setting the position the switch already has does
    // nothing, even with true.
    cabinetSwitch.setState (2, false);
    cabinetSwitch.setState (2, false);
    cabinetSwitch.setState (2, true);
    EXPECT_TRUE (recorder.told.empty());
    EXPECT_EQ (cabinetSwitch.getState(), 2);

    // A cancelled dialog changes nothing.
    dialog.next = juce::File();
    // The fake answers with an empty File, as a cancelled dialog does.
    press (cabinetSwitch, 50);
    EXPECT_TRUE (recorder.told.empty());
    EXPECT_EQ (cabinetSwitch.getState(), 2);
}

TEST_F (ThreeWaySwitch, ShowsOneImagePerPosition)
{
    // Each position paired with the source image it must show.
    const std::pair<int, const char*> cases[] {
        { 0, "quon_3way_down_40px.png" }, { 1, "quon_3way_middle_40px.png" }, { 2, "quon_3way_up_40px.png" },
    };

    for (const auto& [position, image] : cases)
    {
        cabinetSwitch.setState (position, false);
        const auto expected = EditorImages::fromSourceFile (image);
        ASSERT_TRUE (expected.isValid()) << image;
        // The top-left 40 x 40 of the 70 x 70 switch must match the image drawn unscaled at the
        // origin, within 2 per channel.
        EXPECT_EQ (differingPixels (snapshotOf (cabinetSwitch, { 0, 0, 40, 40 }), drawn (expected)), 0) << image;
    }
}

TEST (SwitchDrawing, TwoPositionSwitchesShowTheirImageAtNaturalSizeOverTheFocusFrame)
{
    // A switch larger than its 40 x 40 image, as the fx switch is.
    AmpLookAndFeel lookAndFeel;
    // Sized 50 x 70 like the fx switch, so an image scaled to fit would not match the 40 x 40 one
    // drawn at the origin.
    juce::ToggleButton button;
    button.setBounds (0, 0, 50, 70);
    const auto frameColour = juce::Colour (0xffff2010);
    // The focus frame's colour is read from the TextEditor's focused-outline colour set on the
    // button.
    button.setColour (juce::TextEditor::focusedOutlineColourId, frameColour);

    // Draws through the look-and-feel alone, neither highlighted nor pressed, onto a transparent
    // canvas of the button's size.
    const auto draw = [&]
    {
        juce::Image canvas (juce::Image::ARGB, 50, 70, true);
        juce::Graphics g (canvas);
        lookAndFeel.drawToggleButton (g, button, false, false);
        return canvas;
    };

    // Resource names ending in _png, looked up with fromResourceName instead of the source file
    // names fromSourceFile takes.
    const std::pair<bool, const char*> cases[] { { true, "quon_3way_up_40px_png" }, { false, "quon_3way_down_40px_png" } };

    for (const auto& [on, name] : cases)
    {
        SCOPED_TRACE (name);
        button.setToggleState (on, juce::dontSendNotification);
        const auto image = EditorImages::fromResourceName (name);
        ASSERT_TRUE (image.isValid());
        ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 40, 40));

        // At the top left, not scaled to the switch, nothing around it.
        juce::Image expected (juce::Image::ARGB, 50, 70, true);
        // Expected: the image at 0, 0 and the rest of the 50 x 70 area transparent.
        juce::Graphics (expected).drawImageAt (image, 0, 0);
        EXPECT_EQ (differingPixels (draw(), expected), 0);
    }

    // With the keyboard focus, a 1-pixel frame round the switch, under the image.
    const auto unfocused = draw();
    // Needs a desktop peer before keyboard focus can be taken; pumpUntil waits for the focus to
    // arrive through the message loop.
    button.addToDesktop (0);
    button.setVisible (true);
    button.setWantsKeyboardFocus (true);
    button.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return button.hasKeyboardFocus (true); }));

    const auto focused = draw();
    // One point on each edge of the 50 x 70 bounds (right at 49, bottom at 69, left at 0, top at
    // 0) carries the frame colour; (45, 55) lies inside the frame and outside the image, and stays
    // transparent.
    for (const auto& [x, y] : { std::pair { 49, 35 }, std::pair { 20, 69 }, std::pair { 0, 55 }, std::pair { 45, 0 } })
        EXPECT_EQ (focused.getPixelAt (x, y), frameColour) << x << ", " << y;
    EXPECT_EQ (focused.getPixelAt (45, 55).getAlpha(), 0);
    // Inside the image, clear of the frame's row and column at 0, focus changes nothing, so the
    // image is drawn over the frame.
    EXPECT_EQ (differingPixels (focused.getClippedImage ({ 1, 1, 39, 39 }), unfocused.getClippedImage ({ 1, 1, 39, 39 })), 0);
}

TEST_F (KelpinPanel, OpensAtTheCabinetPositionOfTheParameter)
{
    // Closes the fixture's editor so each case opens a new one that reads the parameter when it is
    // built.
    editor.editor.reset();

    // Plain values are cut to whole positions: 1.5 and 1.99 give 1, 0.99 gives 0 and 2.0 gives 2.
    const std::pair<float, const char*> cases[] {
        { 2.0f, "quon_3way_up_40px.png" }, { 1.5f, "quon_3way_middle_40px.png" },
        { 0.99f, "quon_3way_down_40px.png" }, { 1.99f, "quon_3way_middle_40px.png" },
    };

    for (const auto& [value, image] : cases)
    {
        setPlain (processor, ParameterIds::cabSimType, value);
        EditorTest::OpenEditor reopened { processor };
        auto& shown = findChild<AmpButtonBar> (*reopened)->getCabinetSwitch();
        EXPECT_EQ (shown.getState(), (int) value) << value;
        EXPECT_EQ (differingPixels (snapshotOf (shown, { 0, 0, 40, 40 }), drawn (EditorImages::fromSourceFile (image))), 0)
            << value;
    }
}

TEST_F (KelpinPanel, LeftPressAtTheAmpCabinetTurnsTheCabinetOff)
{
    HostSpy host (processor, cabinetParameterIndex());
    // Position 0, the amp model's own cabinet, is where the freshly opened panel stands.
    ASSERT_EQ (cabinetSwitch().getState(), 0);

    // After one block the cabinet stage is switched in at position 0.
    runBlock (processor);
    EXPECT_FALSE (! dynamic_cast<TorvoAudioProcessorBase*> (processor.getCabSimNode()->getProcessor())->isSwitchedIn());

    // x 10 is in the left part: from 0 the switch goes to 2, and the host hears normalised 1.0
    // exactly once.
    press (cabinetSwitch(), 10);
    EXPECT_EQ (cabinetSwitch().getState(), 2);
    EXPECT_EQ (host.values, std::vector<float> { 1.0f });
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::cabSimType), 2.0f);

    // At position 2 the next block finds the cabinet stage switched out.
    runBlock (processor);
    EXPECT_TRUE (! dynamic_cast<TorvoAudioProcessorBase*> (processor.getCabSimNode()->getProcessor())->isSwitchedIn());

    // And back: the host hears 0.
    press (cabinetSwitch(), 10);
    EXPECT_EQ (host.values, (std::vector<float> { 1.0f, 0.0f }));
    runBlock (processor);
    EXPECT_FALSE (! dynamic_cast<TorvoAudioProcessorBase*> (processor.getCabSimNode()->getProcessor())->isSwitchedIn());
}

TEST_F (KelpinPanel, TheUserFileGoesIntoTheModelAndLeavesItAgain)
{
    FakeDialog dialog;
    HostSpy host (processor, cabinetParameterIndex());
    const auto first = writeCabinetWav (homeFile ("Music/IRs/mine.wav"));
    const auto second = writeCabinetWav (homeFile ("Music/IRs/other.wav"));

    // An accepted file: position 1, the model plays it, the stages get the model again.
    giveStagesAnotherModel();
    // The stages held the other model first, so the check below passes only if this press handed
    // the current one back.
    dialog.next = first;
    press (cabinetSwitch(), 45);
    EXPECT_EQ (cabinetSwitch().getState(), 1);
    EXPECT_EQ (amp().cabIr.overridingIrFileName, first.getFullPathName());
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::cabSimType), 1.0f);
    // Normalised 0.5 is plain position 1 on the 0 to 2 range.
    EXPECT_EQ (host.values, std::vector<float> { 0.5f });
    EXPECT_TRUE (stagesHoldTheCurrentModel());

    // A new file while at 1 is written and handed on again.
    giveStagesAnotherModel();
    dialog.next = second;
    press (cabinetSwitch(), 45);
    EXPECT_EQ (amp().cabIr.overridingIrFileName, second.getFullPathName());
    EXPECT_TRUE (stagesHoldTheCurrentModel());

    // Left at 1: position 0, the model's file emptied and the stages told.
    giveStagesAnotherModel();
    // x 10 from position 1 goes to 0 and empties the model's file, and emptying it hands the model
    // to the stages.
    press (cabinetSwitch(), 10);
    EXPECT_EQ (cabinetSwitch().getState(), 0);
    EXPECT_TRUE (amp().cabIr.overridingIrFileName.isEmpty());
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::cabSimType), 0.0f);
    EXPECT_TRUE (stagesHoldTheCurrentModel());

    // The next press (to 2) finds nothing to empty: the stages are left alone.
    giveStagesAnotherModel();
    // From 0 the press goes to 2 with the file already empty, so no hand-over happens.
    press (cabinetSwitch(), 10);
    EXPECT_EQ (cabinetSwitch().getState(), 2);
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::cabSimType), 2.0f);
    // With N nodes all holding the current model, use_count is N + 1 including the amp list's
    // reference; with all of them on the other model it stays at or below N, so the check reads
    // false here.
    EXPECT_FALSE (stagesHoldTheCurrentModel());
}

TEST_F (KelpinPanel, HostAutomationMovesTheSwitchWithoutTellingAnyone)
{
    // On the desktop and visible so that repaints run and the paint recorder sees them.
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pump();

    SwitchRecorder recorder;
    cabinetSwitch().addListener (&recorder);
    HostSpy host (processor, cabinetParameterIndex());

    // Records what each paint of the switch showed and on which thread.
    struct PaintRecorder : juce::CachedComponentImage
    {
        // Used as the switch's cached image, so each paint goes through it; it records the
        // position painted and whether it ran on the message thread, then paints the switch as
        // usual.
        explicit PaintRecorder (ThreeWayIRFileSwitch& s) : owner (s) {}

        void paint (juce::Graphics& g) override
        {
            shown.push_back (owner.getState());
            // Stays true only while every paint runs on the message thread.
            onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            owner.paint (g);
        }

        // Always reports the area as invalid, so nothing is cached and every repaint calls paint.
        bool invalidateAll() override                          { return true; }
        bool invalidate (const juce::Rectangle<int>&) override { return true; }
        void releaseResources() override                       {}

        ThreeWayIRFileSwitch& owner;
        std::vector<int> shown;
        bool onMessageThread = true;
    };

    // The component owns its cached image, and setting nullptr at the end deletes the recorder.
    auto* paints = new PaintRecorder (cabinetSwitch());
    cabinetSwitch().setCachedComponentImage (paints);

    // The model's file before automation starts; no change of position may alter it.
    const auto model = amp().cabIr.overridingIrFileName.get();

    // The positions go 2, 1, 0 and then 1 again, since 1.99 is cut to 1.
    for (const auto value : { 2.0f, 1.0f, 0.0f, 1.99f })
    {
        paints->shown.clear();

        // From a host thread, as automation arrives.
        std::thread hostThread ([&] { setPlain (processor, ParameterIds::cabSimType, value); });
        hostThread.join();

        // The change arrives from another thread and has been joined: the state must already be
        // set, while the repaint is only waited for below, through the message loop.
        EXPECT_EQ (cabinetSwitch().getState(), (int) value) << value;
        // Waits for a paint that shows the new position.
        EXPECT_TRUE (pumpUntil ([&] { return ! paints->shown.empty() && paints->shown.back() == (int) value; })) << value;
    }

    EXPECT_TRUE (paints->onMessageThread);
    EXPECT_TRUE (recorder.told.empty());
    EXPECT_EQ (amp().cabIr.overridingIrFileName, model);

    // A preset that stores position 2 moves it too.
    amp().presets[1] = makePreset ("Off", { { "cabSim_type", 2.0 } });
    // Preset 1, made current, stores cabSim_type 2; applying it moves the switch without telling
    // any listener.
    amp().currentPreset = 1;
    processor.applyCurrentPreset();
    EXPECT_EQ (cabinetSwitch().getState(), 2);
    EXPECT_TRUE (recorder.told.empty());

    cabinetSwitch().setCachedComponentImage (nullptr);
    cabinetSwitch().removeListener (&recorder);
}

TEST_F (KelpinPanel, ControlsStandAtTheirPlacesAndDriveTheirParameters)
{
    auto& panel = editor->mainComponent;
    EXPECT_EQ (bar().getBounds(), juce::Rectangle<int> (166, 418, 1000, 102));
    EXPECT_EQ (panel.ampTopBar->getBounds(), juce::Rectangle<int> (0, 0, 1200, 300));
    // The pedalboard area is placed in the middle of the panel and is hidden when the panel opens.
    EXPECT_EQ (panel.getEffectsBar().getBounds(), juce::Rectangle<int> (312, 162, 575, 275));
    EXPECT_FALSE (panel.getEffectsBar().isVisible());
    EXPECT_EQ (cabinetSwitch().getBounds(), juce::Rectangle<int> (629, 46, 70, 70));

    // From drive to master the knobs stand 54 pixels apart; input and output lie outside that row.
    const std::pair<const char*, juce::Rectangle<int>> knobs[] {
        { "input", { 130, 32, 70, 70 } }, { "drive", { 238, 32, 70, 70 } }, { "bass", { 292, 32, 70, 70 } },
        { "middle", { 346, 32, 70, 70 } }, { "trebble", { 400, 32, 70, 70 } }, { "depth", { 454, 32, 70, 70 } },
        { "presence", { 508, 32, 70, 70 } }, { "master", { 562, 32, 70, 70 } }, { "output", { 671, 32, 70, 70 } },
    };

    for (const auto& [id, bounds] : knobs)
    {
        // Finds the slider in the bar whose bounds are exactly these.
        auto* knob = EditorTest::findChildAt<juce::Slider> (bar(), bounds);
        ASSERT_NE (knob, nullptr) << id;
        EXPECT_EQ (knob->getParentComponent(), &bar()) << id;
        EXPECT_NEAR (knob->getInterval(), 0.01, 1.0e-6) << id;
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox) << id;
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag) << id;

        // A synchronous change must reach the parameter before plainValue reads it.
        knob->setValue (0.37, juce::sendNotificationSync);
        EXPECT_NEAR (plainValue (processor, id), 0.37f, 1.0e-6f) << id;

        // The second edition's 70 x 70 frames.
        const auto frame = EditorImages::fromResourceName ("quon_knob0021_png");
        // Checks the second edition's 70-pixel frames through one of the 60, looked up by resource
        // name.
        ASSERT_TRUE (frame.isValid());
        EXPECT_EQ (frame.getWidth(), 70);
    }

    auto* fx = EditorTest::findChildAt<juce::ToggleButton> (bar(), { 199, 46, 50, 70 });
    ASSERT_NE (fx, nullptr);
    // The fx switch takes no keyboard focus; setting the fx parameter to 1 turns it on.
    EXPECT_FALSE (fx->getWantsKeyboardFocus());
    setPlain (processor, "fx", 1.0f);
    EXPECT_TRUE (fx->getToggleState());

    auto* led = findChild<ClipLed> (bar());
    ASSERT_NE (led, nullptr);
    EXPECT_EQ (led->getBounds(), juce::Rectangle<int> (176, 16, 22, 22));
    // The clip LED sits at the bar's top left and is hidden at first.
    EXPECT_FALSE (led->isVisible());
}

TEST_F (KelpinPanel, LaterControlsLieAboveTheOnesTheyOverlap)
{
    auto& panel = editor->mainComponent;
    const auto barOrigin = bar().getPosition();

    struct Case
    {
        const char* what;
        juce::Point<int> inBar;
        juce::Rectangle<int> owner; // bounds in the bar of the control that takes the press
    };

    // Each point, in bar coordinates, must hit the control that is made later among the
    // overlapping ones. For example, x 515 lies in both depth (454 to 524) and presence (508 to
    // 578), and depth, made after presence, takes the press.
    const Case cases[] {
        { "presence's left 16 px under depth", { 515, 60 }, { 454, 32, 70, 70 } },
        { "presence's right part", { 530, 60 }, { 508, 32, 70, 70 } },
        { "master over presence", { 570, 60 }, { 562, 32, 70, 70 } },
        { "depth over treble", { 460, 60 }, { 454, 32, 70, 70 } },
        { "drive over the fx switch", { 240, 60 }, { 238, 32, 70, 70 } },
        { "switch over output's left part", { 680, 60 }, { 629, 46, 70, 70 } },
        { "switch's lowest row over output", { 698, 101 }, { 629, 46, 70, 70 } },
        { "output right of the switch", { 700, 60 }, { 671, 32, 70, 70 } },
    };

    for (const auto& c : cases)
    {
        // getComponentAt takes panel coordinates, hence the bar's origin is added.
        auto* hit = panel.getComponentAt (barOrigin + c.inBar);
        ASSERT_NE (hit, nullptr) << c.what;
        EXPECT_EQ (hit->getParentComponent(), &bar()) << c.what;
        EXPECT_EQ (hit->getBounds(), c.owner) << c.what;
    }

    // The bar makes them in this order: input, fx, drive, bass, middle, treble, presence, master,
    // depth, output, cabinet switch, clip LED.
    std::vector<juce::Rectangle<int>> made;
    // getChildren lists children back to front, in the order they were added, with later ones on
    // top.
    for (auto* child : bar().getChildren())
        made.push_back (child->getBounds());

    const std::vector<juce::Rectangle<int>> order {
        { 130, 32, 70, 70 }, { 199, 46, 50, 70 }, { 238, 32, 70, 70 }, { 292, 32, 70, 70 }, { 346, 32, 70, 70 },
        { 400, 32, 70, 70 }, { 508, 32, 70, 70 }, { 562, 32, 70, 70 }, { 454, 32, 70, 70 }, { 671, 32, 70, 70 },
        { 629, 46, 70, 70 }, { 176, 16, 22, 22 },
    };
    EXPECT_EQ (made, order);

    // A press there reaches the switch's right part: the file dialog, not the knob.
    FakeDialog dialog;
    // x 680 in the bar is x 51 in the switch, past 32, so the press opens the file dialog.
    auto* hit = panel.getComponentAt (barOrigin + juce::Point<int> (680, 60));
    press (*hit, 680 - 629);
    EXPECT_EQ (dialog.opened, 1);
}

TEST_F (KelpinPanel, NoInputChannelSwitchEvenInTheStandaloneShell)
{
    editor.editor.reset();

    // The process counts as the standalone application.
    const auto previous = juce::JUCEApplicationBase::createInstance;
    // With createInstance set, isStandaloneApp reports true; the previous function is put back at
    // the end of the test.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    ASSERT_TRUE (juce::JUCEApplicationBase::isStandaloneApp());

    EditorTest::OpenEditor shell { processor };
    auto& panel = shell->mainComponent;

    // The panel's switches are the fx switch and the four footswitches of the pedalboard.
    for (auto* child : panel.getChildren())
        EXPECT_EQ (dynamic_cast<juce::ToggleButton*> (child), nullptr) << child->getBounds().toString();

    // The panel is expected to hold five ToggleButtons in all, none of them its direct child.
    int switches = 0;
    findChild<juce::ToggleButton> (panel, [&] (juce::ToggleButton&) { ++switches; return false; });
    EXPECT_EQ (switches, 5);
    EXPECT_EQ (panel.getComponentAt (juce::Point<int> (320, 590)), &panel);

    shell.editor.reset();
    juce::JUCEApplicationBase::createInstance = previous;
}

TEST_F (KelpinPanel, CustomFileChecksThroughTheRightPart)
{
    FakeDialog dialog;
    const auto music = home().getChildFile ("Music").getChildFile ("IRs");

    SwitchRecorder recorder;
    cabinetSwitch().addListener (&recorder);

    // Presses the right part with the file chosen; the switch stood at the amp's cabinet and the
    // model held an earlier file.
    const auto pressWith = [&] (const juce::File& file)
    {
        // Before each press: position 0 and an earlier file in the model, so a refusal can be seen
        // to leave both as they were.
        setPlain (processor, ParameterIds::cabSimType, 0.0f);
        amp().cabIr.overridingIrFileName = "/before/Music/cab.wav";
        recorder.told.clear();
        dialog.next = file;
        press (cabinetSwitch(), 60);
    };

    // The checks themselves are the cabinet chooser's; here each kind of answer once.
    for (const auto& accepted : { EditorTest::writeWav (music.getChildFile ("wide.wav"), 96000.0, 2, 16),
                                  EditorTest::writeWav (home().getChildFile ("Music Library/cab.wav"), 44100.0, 1, 24) })
    {
        // A 96 kHz stereo 16-bit file under Music/IRs and a 44.1 kHz mono 24-bit file in Music
        // Library are both accepted without an alert.
        pressWith (accepted);
        const auto path = accepted.getFullPathName();
        EXPECT_EQ (cabinetSwitch().getState(), 1) << path;
        EXPECT_EQ (cabinetSwitch().getFilePath(), path);
        EXPECT_EQ (amp().cabIr.overridingIrFileName, path);
        EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::cabSimType), 1.0f) << path;
        pump();
        EXPECT_EQ (EditorTest::currentAlert(), nullptr) << path;
    }

    // Under Music, an 8-bit file and a missing file are refused for their format; a 16-bit file
    // under Documents is refused for its location. The titles are compared as the chooser's alerts
    // spell them.
    const std::pair<juce::File, const char*> refused[] {
        { EditorTest::writeWav (music.getChildFile ("eight.wav"), 48000.0, 1, 8), "Not supported file format" },
        { music.getChildFile ("gone.wav"), "Not supported file format" },
        { EditorTest::writeWav (home().getChildFile ("Documents/cab.wav"), 44100.0, 1, 16), "Unupported File Location" },
    };

    for (const auto& [file, title] : refused)
    {
        pressWith (file);
        const auto path = file.getFullPathName();
        EXPECT_EQ (cabinetSwitch().getState(), 0) << path;
        EXPECT_TRUE (recorder.told.empty()) << path;
        EXPECT_EQ (amp().cabIr.overridingIrFileName, "/before/Music/cab.wav");
        EXPECT_EQ (takeAlert().title, title) << path;
    }

    cabinetSwitch().removeListener (&recorder);
}

TEST_F (KelpinPanel, HostileFilesAreRefusedAtOnceThroughTheRightPart)
{
    // Names that must never be opened or read whole on the message thread: the press returns at
    // once, the switch stays where it was and the model keeps its file.
    FakeDialog dialog;

    for (const auto& name : HostileCabinetFiles::make (home().getChildFile ("Music").getChildFile ("hostile")))
    {
        SCOPED_TRACE (name.what);
        setPlain (processor, ParameterIds::cabSimType, 0.0f);
        amp().cabIr.overridingIrFileName = "/before/Music/cab.wav";
        dialog.next = juce::File (name.path);

        // The whole press, the dialog's answer included, must take less than restoreBoundMs.
        EXPECT_LT (HostileCabinetFiles::millisecondsFor ([&] { press (cabinetSwitch(), 60); }), HostileCabinetFiles::restoreBoundMs);
        EXPECT_EQ (cabinetSwitch().getState(), 0);
        EXPECT_EQ (amp().cabIr.overridingIrFileName, "/before/Music/cab.wav");

        // Three alerts are taken for each file; the expected title depends on whether the path
        // contains Music.
        for (int press = 0; press < 3; ++press)
            EXPECT_EQ (takeAlert().title, name.path.contains ("Music") ? "Not supported file format" : "Unupported File Location");
    }
}

TEST_F (KelpinPanel, LastFileIsKeptInTheEditionsSettingsFile)
{
    FakeDialog dialog;
    // The edition's own settings file under ~/.config, which the switch's user settings must use.
    const auto settingsFile = home().getChildFile (".config").getChildFile ("Torvo - Kelpin.settings");

    // Without the last file that earlier cases in this process left in the settings file.
    settingsFile.deleteFile();
    auto* settings = cabinetSwitch().getSettings().getUserSettings();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getFile(), settingsFile);

    // The first dialog starts in the Music folder, the next at the last file that passed the
    // location check, whether or not its format passed.
    const auto floatFile = EditorTest::writeWav (home().getChildFile ("Music/float.wav"), 48000.0, 1, 32);
    // A 32-bit float file under Music passes the location check but fails the format check, with
    // an alert; its path becomes the next start.
    dialog.next = floatFile;
    press (cabinetSwitch(), 50);
    takeAlert();

    // A Desktop file fails the location check and is not remembered, so the third dialog still
    // starts at the float file.
    const auto desktop = EditorTest::writeWav (home().getChildFile ("Desktop/cab.wav"), 48000.0, 1, 24);
    dialog.next = desktop;
    press (cabinetSwitch(), 50);
    takeAlert();
    press (cabinetSwitch(), 50);
    takeAlert();

    ASSERT_EQ (dialog.starts.size(), 3u);
    // With nothing remembered, the first dialog starts in the user's Music folder.
    EXPECT_EQ (dialog.starts[0], juce::File::getSpecialLocation (juce::File::userMusicDirectory));
    EXPECT_EQ (dialog.starts[1], floatFile);
    EXPECT_EQ (dialog.starts[2], floatFile);

    // Saved, then read back through a separate PropertiesFile with the same name, suffix and
    // folder, so the value is checked in the file itself.
    ASSERT_TRUE (settings->saveIfNeeded());
    juce::PropertiesFile::Options options;
    options.applicationName = "Torvo - Kelpin";
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    const juce::PropertiesFile reread (options);
    EXPECT_EQ (reread.getValue ("torvoLastIRFile"), floatFile.getFullPathName());
}

TEST_F (KelpinPanel, ADialogAnsweredAfterThePanelClosedChangesNothing)
{
    FakeDialog dialog;
    // Keeps the answer pending so it can be given after the editor is gone.
    dialog.answerLater = true;
    const auto file = writeCabinetWav (homeFile ("Music/late.wav"));

    press (cabinetSwitch(), 50);
    ASSERT_NE (dialog.pending, nullptr);

    // Tells the processor first, then destroys the editor and runs the pending messages.
    processor.editorBeingDeleted (editor.editor.get());
    editor.editor.reset();
    pump();

    // A late answer, with an acceptable file, must leave the parameter, the model's file and the
    // alerts untouched.
    dialog.pending (file);
    pump();
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::cabSimType), 0.0f);
    EXPECT_TRUE (amp().cabIr.overridingIrFileName.isEmpty());
    EXPECT_EQ (EditorTest::currentAlert(), nullptr);
}

TEST_F (KelpinPanel, WithoutAnAmpModelTheSwitchChangesNothing)
{
    // With the amp list emptied the current model is null; a left press must then change neither
    // the parameter nor the switch.
    processor.getAmpCollection().amps.clear();
    ASSERT_EQ (processor.getCurrentSoundSettings(), nullptr);

    press (cabinetSwitch(), 10);
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::cabSimType), 0.0f);
    EXPECT_EQ (cabinetSwitch().getState(), 0);
}

TEST_F (KelpinPanel, OpensAndClosesAHundredTimesWhileAudioAndAutomationRun)
{
    // Each pass below opens its own editor, so the fixture's is closed first.
    editor.editor.reset();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> notFinite { false };

    // Processes 256-sample stereo blocks of a sine at amplitude 0.5 until stopped, checking
    // channel 0 of the output for any sample that is not finite.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        float phase = 0.0f;

        while (! stop.load())
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i, phase += 0.05f)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, 0.5f * std::sin (phase));

            processor.processBlock (buffer, midi);

            // Once set, notFinite stays true.
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                notFinite = notFinite || ! std::isfinite (buffer.getSample (0, i));

            blocks.fetch_add (1);
        }
    });

    // Host automation of the cabinet position and a knob from a thread of its own.
    std::thread automation ([&]
    {
        // Cycles the cabinet through positions 0, 1 and 2 and depth through 0 to 0.9, about every
        // 200 microseconds.
        for (int i = 0; ! stop.load(); ++i)
        {
            setPlain (processor, ParameterIds::cabSimType, (float) (i % 3));
            setPlain (processor, ParameterIds::depth, (float) (i % 10) / 10.0f);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    // Each pass opens, shows and pumps an editor once, then tells the processor it is going;
    // leaving the loop body destroys opened.
    for (int i = 0; i < 100; ++i)
    {
        EditorTest::OpenEditor opened { processor };
        ASSERT_NE (opened.editor, nullptr);
        opened->setTopLeftPosition (0, 0);
        opened->addToDesktop (0);
        opened->setVisible (true);
        pump (1);
        // Every tenth pass paints the whole editor into an image while audio and automation run.
        if (i % 10 == 0)
            opened->createComponentSnapshot (opened->getLocalBounds());
        processor.editorBeingDeleted (opened.editor.get());
    }

    // Runs the messages the editors left before the threads are stopped.
    pump();
    stop = true;
    automation.join();
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_FALSE (notFinite.load());
    // After a hundred openings and closings the processor holds no active editor.
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}
