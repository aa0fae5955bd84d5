/*
 * Tests the main panel of an editor opened on the two-amp test processor: its fixed size and
 * layout, knobs tied to parameters, a switch shown only in the standalone application, the
 * background chosen by the current amp's image name, and closing and reopening the editor. Widgets
 * are found by exact bounds, so any layout change must be matched in these rectangles. Parameters
 * are driven both ways, from the widgets and from the host side.
 */
#include "EditorImages.h"
#include "EditorTestSupport.h"
#include "EmbeddedResources.h"

using namespace EditorTest;

namespace
{
    // Returns no application; only its being non-null matters for isStandaloneApp.
    juce::JUCEApplicationBase* noApplication() { return nullptr; }

    // Makes the process count as the standalone application while it lives.
    struct StandaloneScope
    {
        // JUCE counts the process as standalone while createInstance is non-null; the constructor
        // installs noApplication and the destructor restores the previous value.
        StandaloneScope()  { previous = juce::JUCEApplicationBase::createInstance; juce::JUCEApplicationBase::createInstance = &noApplication; }
        ~StandaloneScope() { juce::JUCEApplicationBase::createInstance = previous; }
        juce::JUCEApplicationBase::CreateInstanceFunction previous = nullptr;
    };

    // Relative to mainComponent, the switch's parent.
    const juce::Rectangle<int> inputSwitchBounds { 312, 582, 32, 20 };
}

TEST (MainComponent, OpensAsTheFixedPanel)
{
    auto processor = makeProcessor();
    OpenEditor editor (*processor);

    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_EQ (editor->mainComponent.getBounds(), juce::Rectangle<int> (0, 0, 1200, 600));
    EXPECT_EQ (editor->mainComponent.ampTopBar->getBounds(), juce::Rectangle<int> (0, 0, 1200, 300));
    EXPECT_FALSE (editor->mainComponent.getEffectsBar().isVisible());

    // Found by its text, the version string.
    auto* version = findChild<juce::Label> (editor->mainComponent, [] (juce::Label& l) { return l.getText() == "1.0.2"; });
    ASSERT_NE (version, nullptr);
    EXPECT_EQ (version->getBounds(), juce::Rectangle<int> (1135, 580, 60, 20));
    EXPECT_EQ (version->getJustificationType(), juce::Justification (juce::Justification::right));
    EXPECT_EQ (version->findColour (juce::Label::textColourId).getARGB(), 0xff666666u);
    EXPECT_FLOAT_EQ (version->getFont().getHeight(), 12.0f);

    // The text is drawn: on a plain panel some pixels of the label take the text colour.
    processor->getAmpCollection().amps[0]->mainBackgroundImageFileName = {};
    const auto snapshot = editor->createComponentSnapshot (version->getBounds());
    int textPixels = 0;
    for (int y = 0; y < snapshot.getHeight(); ++y)
        for (int x = 0; x < snapshot.getWidth(); ++x)
            if (std::abs (snapshot.getPixelAt (x, y).getRed() - 0x66) < 0x10)
                ++textPixels;
    EXPECT_GT (textPixels, 5);
}

TEST (MainComponent, AmpKnobsStandOverTheirPrintedPlaces)
{
    auto processor = makeProcessor();
    OpenEditor editor (*processor);

    const std::pair<const char*, juce::Rectangle<int>> knobs[] {
        { "input", { 196, 46, 60, 60 } }, { "drive", { 362, 46, 60, 60 } }, { "bass", { 445, 46, 60, 60 } },
        { "middle", { 528, 46, 60, 60 } }, { "trebble", { 611, 46, 60, 60 } }, { "presence", { 694, 46, 60, 60 } },
        { "master", { 777, 46, 60, 60 } }, { "output", { 943, 46, 60, 60 } },
    };

    for (const auto& [id, bounds] : knobs)
    {
        auto* knob = findChildAt<juce::Slider> (editor->mainComponent, bounds);
        ASSERT_NE (knob, nullptr) << id;
        // All knobs share one parent at (0, 418, 1280, 140); their own bounds are in that parent's
        // coordinates.
        EXPECT_EQ (knob->getParentComponent()->getBounds(), juce::Rectangle<int> (0, 418, 1280, 140));
        EXPECT_NEAR (knob->getInterval(), 0.01, 1.0e-6) << id;
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox) << id;

        // Each knob drives its own parameter.
        knob->setValue (0.23, juce::sendNotificationSync);
        EXPECT_NEAR (valueOf (*processor, id), 0.23f, 1.0e-6f) << id;
    }

    auto* fx = findChildAt<juce::ToggleButton> (editor->mainComponent, { 288, 46, 60, 60 });
    ASSERT_NE (fx, nullptr);
    EXPECT_FALSE (fx->getWantsKeyboardFocus());
    // Set from the host side; the button must follow.
    setValue (*processor, "fx", 1.0f);
    EXPECT_TRUE (fx->getToggleState());
}

TEST (MainComponent, InputSwitchOnlyInTheStandaloneApplication)
{
    auto processor = makeProcessor();

    {
        // Outside the scope the process is not standalone, so no switch is created.
        ASSERT_FALSE (juce::JUCEApplicationBase::isStandaloneApp());
        OpenEditor editor (*processor);
        auto* inputSwitch = findChildAt<juce::ToggleButton> (editor->mainComponent, inputSwitchBounds);
        EXPECT_EQ (inputSwitch, nullptr);
    }

    StandaloneScope standalone;
    OpenEditor editor (*processor);
    auto* inputSwitch = findChildAt<juce::ToggleButton> (editor->mainComponent, inputSwitchBounds);
    ASSERT_NE (inputSwitch, nullptr);
    EXPECT_EQ (inputSwitch->getParentComponent(), &editor->mainComponent);
    EXPECT_FALSE (inputSwitch->getWantsKeyboardFocus());

    setValue (*processor, "leftRightInputSwitch", 1.0f);
    EXPECT_TRUE (inputSwitch->getToggleState());
    // Switched off from the widget, the parameter must fall below 0.5.
    inputSwitch->setToggleState (false, juce::sendNotificationSync);
    EXPECT_LT (valueOf (*processor, "leftRightInputSwitch"), 0.5f);
}

TEST (MainComponent, BackgroundComesFromTheCurrentAmp)
{
    auto processor = makeProcessor();
    auto& amp = *processor->getAmpCollection().amps[0];
    // May be invalid in a build without the picture; the cases that depend on it are then left
    // out.
    const auto pedalboardPicture = EditorImages::fromSourceFile ("2020_4_pedals.png");

    OpenEditor editor (*processor);
    const auto plainFill = editor->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);

    struct Case { const char* what; juce::String name; bool drawn; };
    std::vector<Case> cases {
        { "file path", amp.mainBackgroundImageFileName, true },
        { "empty name", {}, false },
        { "missing file", "/no/such/background.png", false },
        { "unknown resource", "memory:no-such-image.png", false },
    };

    if (pedalboardPicture.isValid())
    {
        cases.push_back ({ "embedded image", "memory:2020_4_pedals.png", true });
        // Prefix and resource name are matched case-sensitively, so these variants fall back to
        // the plain fill.
        cases.push_back ({ "prefix in capitals", "MEMORY:2020_4_pedals.png", false });
        cases.push_back ({ "name in other case", "memory:2020_4_PEDALS.png", false });
    }

    // A point of the panel that no child covers.
    const juce::Point<int> probe (100, 100);

    juce::Colour embeddedPixel;
    if (pedalboardPicture.isValid())
    {
        // The expected pixel: plain fill with the picture drawn at the origin, read at the probe
        // point.
        juce::Image expected (juce::Image::ARGB, 200, 200, true);
        juce::Graphics g (expected);
        g.fillAll (plainFill);
        g.drawImageAt (pedalboardPicture, 0, 0);
        embeddedPixel = expected.getPixelAt (probe.x, probe.y);
    }

    for (const auto& c : cases)
    {
        // Changed on an already open editor; the snapshot shows the new background without
        // reopening.
        amp.mainBackgroundImageFileName = c.name;
        const auto pixel = pixelOf (*editor, probe.x, probe.y);

        if (! c.drawn)
            EXPECT_EQ (pixel, plainFill) << c.what;
        else if (c.name.startsWith ("memory:"))
            EXPECT_EQ (pixel, embeddedPixel) << c.what;
        else
            EXPECT_EQ (pixel, backgroundA) << c.what;
    }
}

TEST (MainComponent, ClosingAndReopeningRebuildsThePanel)
{
    auto processor = makeProcessor();

    // Each editor is deleted at the end of its iteration, so every pass opens a new one.
    for (int i = 0; i < 3; ++i)
    {
        OpenEditor editor (*processor);
        ASSERT_NE (editor.editor, nullptr);
        EXPECT_EQ (processor->getActiveEditor(), editor.editor.get());
        // Shown on every pass; the reopened editor below must still start with it hidden.
        editor->mainComponent.getEffectsBar().setVisible (true);
        // Painting everything once exercises every look-and-feel while it is attached.
        editor->createComponentSnapshot (editor->getLocalBounds());
    }

    EXPECT_EQ (processor->getActiveEditor(), nullptr);

    OpenEditor again (*processor);
    EXPECT_FALSE (again->mainComponent.getEffectsBar().isVisible());
}
