/*
 * Tests the effects bar of an open editor: where its knobs sit and how they are set up, footswitch
 * clicks toggling the pedal parameters and their LEDs, and parameter changes from the host moving
 * the LEDs whether or not the board is shown. Each test gets a fresh processor and editor from the
 * fixture. Controls are located inside the board by the rectangle they occupy, so the rectangles
 * in the pedal table are also the layout these tests expect. Switch parameters are read back from
 * the processor and counted as on above 0.5.
 */
#include "EditorTestSupport.h"
#include "OnOffLed.h"

#include <thread>

using namespace EditorTest;

namespace
{
    // One pedal: the switch parameter it drives and where its footswitch and LED sit, in
    // coordinates relative to the board.
    struct Pedal
    {
        const char* parameterId;
        juce::Rectangle<int> footswitch;
        juce::Rectangle<int> led;
    };

    // Four pedals from left to right; each test walks this table in order, and a control whose
    // bounds move away from its rectangle is no longer found.
    const Pedal pedals[] {
        { "effects_ng_on", { 32, 183, 120, 75 }, { 77, 129, 22, 22 } },
        { "effects_od_on", { 160, 183, 120, 75 }, { 207, 129, 22, 22 } },
        { "effects_dly_on", { 290, 183, 120, 75 }, { 338, 129, 22, 22 } },
        { "effects_reverb_on", { 420, 183, 120, 75 }, { 470, 129, 22, 22 } },
    };

    struct PedalboardTest : ::testing::Test
    {
        // Members are initialised in declaration order, so the processor exists before the editor
        // is opened on it, and the editor before the board is taken from it; reordering these
        // three breaks that chain.
        std::unique_ptr<TorvoAudioProcessor> processor = makeProcessor();
        OpenEditor editor { *processor };
        EffectsBar& board = editor->mainComponent.getEffectsBar();

        OnOffLed& ledOf (const Pedal& pedal)
        {
            // EXPECT rather than ASSERT, since googletest's ASSERT macros only work in functions
            // that return void.
            auto* led = findChildAt<OnOffLed> (board, pedal.led);
            EXPECT_NE (led, nullptr);
            return *led;
        }

        juce::ToggleButton& footswitchOf (const Pedal& pedal)
        {
            auto* button = findChildAt<juce::ToggleButton> (board, pedal.footswitch);
            EXPECT_NE (button, nullptr);
            return *button;
        }
    };
}

TEST_F (PedalboardTest, KnobsStandOverTheirPrintedPlaces)
{
    EXPECT_EQ (board.getBounds(), juce::Rectangle<int> (312, 162, 575, 275));

    const juce::Rectangle<int> knobs[] {
        { 70, 56, 40, 40 },
        { 160, 56, 40, 40 }, { 200, 56, 40, 40 }, { 238, 56, 40, 40 },
        { 290, 56, 40, 40 }, { 330, 56, 40, 40 }, { 368, 56, 40, 40 },
        { 420, 56, 40, 40 }, { 460, 56, 40, 40 }, { 500, 56, 40, 40 },
    };

    for (const auto& bounds : knobs)
    {
        auto* knob = findChildAt<juce::Slider> (board, bounds);
        ASSERT_NE (knob, nullptr) << bounds.toString();
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox);
        // The attachment gives the knob the parameter's range.
        EXPECT_DOUBLE_EQ (knob->getMinimum(), 0.0);
        EXPECT_DOUBLE_EQ (knob->getMaximum(), 1.0);
        EXPECT_NEAR (knob->getInterval(), 0.01, 1.0e-6);
    }
}

TEST_F (PedalboardTest, FootswitchClicksToggleThePedalAndItsLed)
{
    // Component::getComponentAt only answers for a visible component, so the board is shown before
    // the hit test below.
    board.setVisible (true);

    for (const auto& pedal : pedals)
    {
        auto& footswitch = footswitchOf (pedal);
        auto& led = ledOf (pedal);

        // Nothing lies over the drawn footswitch: a click there reaches the switch.
        const auto centre = pedal.footswitch.getCentre();
        EXPECT_EQ (board.getComponentAt (centre), &footswitch) << pedal.parameterId;

        EXPECT_FALSE (led.getOn());
        footswitch.triggerClick();
        // The click may reach the parameter through the message loop, so the loop is pumped until
        // the value crosses 0.5 before the LED is checked.
        ASSERT_TRUE (pumpUntil ([&] { return valueOf (*processor, pedal.parameterId) > 0.5f; })) << pedal.parameterId;
        EXPECT_TRUE (led.getOn()) << pedal.parameterId;

        footswitch.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return valueOf (*processor, pedal.parameterId) < 0.5f; })) << pedal.parameterId;
        EXPECT_FALSE (led.getOn()) << pedal.parameterId;
    }
}

TEST_F (PedalboardTest, HostChangesMoveTheLedsEvenWhileHidden)
{
    // The board starts hidden; the LEDs must follow the parameters without being shown.
    ASSERT_FALSE (board.isVisible());

    for (const auto& pedal : pedals)
    {
        // Set on the message thread, the change reaches the LED and footswitch at once, so they
        // are checked without pumping.
        setValue (*processor, pedal.parameterId, 1.0f);
        EXPECT_TRUE (ledOf (pedal).getOn()) << pedal.parameterId;
        EXPECT_TRUE (footswitchOf (pedal).getToggleState()) << pedal.parameterId;
    }

    // From another thread the change arrives through the message thread.
    for (const auto& pedal : pedals)
    {
        // The thread is joined before pumping, so the change has been made before the message loop
        // is run to deliver it.
        std::thread host ([&] { setValue (*processor, pedal.parameterId, 0.0f); });
        host.join();
        EXPECT_TRUE (pumpUntil ([&] { return ! ledOf (pedal).getOn(); })) << pedal.parameterId;
    }
}

TEST_F (PedalboardTest, LedsStartFromTheParameters)
{
    // The first editor is closed before the values change, so the reopened one can only learn them
    // when it is built.
    editor.editor.reset();
    setValue (*processor, "effects_reverb_on", 1.0f);
    setValue (*processor, "effects_od_on", 1.0f);

    OpenEditor reopened (*processor);
    auto& reopenedBoard = reopened->mainComponent.getEffectsBar();

    for (const auto& pedal : pedals)
    {
        auto* led = findChildAt<OnOffLed> (reopenedBoard, pedal.led);
        ASSERT_NE (led, nullptr);
        // Reverb and overdrive are on and the other two off, so both LED states are checked
        // against their parameters.
        EXPECT_EQ (led->getOn(), valueOf (*processor, pedal.parameterId) > 0.5f) << pedal.parameterId;
    }
}
