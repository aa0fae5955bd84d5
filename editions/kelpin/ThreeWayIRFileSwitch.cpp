/*
 * Three-position cabinet switch. The position is an atomic int, so setState without notification
 * may run on any thread, while paint records the painted position so repaintIfMoved repaints only
 * after a change. A left press toggles through setState with notification; a right press opens
 * CabinetFileChooser, and loadCustomIrFile checks the file and, when accepted, stores its path and
 * moves to the user-file position.
 */
#include "ThreeWayIRFileSwitch.h"

#include "EmbeddedResources.h"

namespace
{
    // Null when the embedded resource is missing or empty; paint then draws nothing for that
    // position.
    std::unique_ptr<juce::Drawable> makeDrawable (const char* sourceFileName)
    {
        juce::String name (sourceFileName);
        int size = 0;

        if (const auto* data = getEmbeddedResource (name, size); data != nullptr && size > 0)
            return juce::Drawable::createFromImageData (data, (size_t) size);

        return {};
    }
}

ThreeWayIRFileSwitch::ThreeWayIRFileSwitch()
    : upImage (makeDrawable ("quon_3way_up_40px.png")),
      downImage (makeDrawable ("quon_3way_down_40px.png")),
      middleImage (makeDrawable ("quon_3way_middle_40px.png"))
{
    // A starting size only; the owner's setBounds replaces it.
    setSize (90, 60);
}

ThreeWayIRFileSwitch::~ThreeWayIRFileSwitch() = default;

void ThreeWayIRFileSwitch::addListener (Listener* listener)
{
    listeners.add (listener);
}

void ThreeWayIRFileSwitch::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void ThreeWayIRFileSwitch::setState (int newPosition, bool notify)
{
    // E.g. at 0, setState (0) returns at once; at 1, setState (1) stores and notifies again.
    if (newPosition != CabinetPosition::userFile && newPosition == position.load())
        return;

    position.store (newPosition);

    if (notify)
    {
        jassert (juce::MessageManager::existsAndIsCurrentThread());
        // Stops the listener calls if one of them deletes this switch.
        const juce::Component::BailOutChecker checker (this);
        listeners.callChecked (checker, [this] (Listener& l) { l.threeWaySwitchChanged (this); });
    }
}

void ThreeWayIRFileSwitch::repaintIfMoved()
{
    if (position.load() != paintedPosition)
        repaint();
}

void ThreeWayIRFileSwitch::paint (juce::Graphics& g)
{
    const auto current = position.load();
    // Recorded here so repaintIfMoved compares against what is on screen; the initial -1 matches
    // no position, so the first check repaints.
    paintedPosition = current;
    // 0 draws the down image, 1 the middle image and any other value the up image.
    const auto& image = current == CabinetPosition::ampCabinet ? downImage : current == CabinetPosition::userFile ? middleImage : upImage;

    if (image != nullptr)
        image->drawAt (g, 0.0f, 0.0f, 1.0f);
}

void ThreeWayIRFileSwitch::resized()
{
}

void ThreeWayIRFileSwitch::mouseDown (const juce::MouseEvent& event)
{
    juce::Component::SafePointer<ThreeWayIRFileSwitch> safeThis (this);

    // x is relative to the switch: x 32 opens the file chooser, x 31 toggles. From 1 a left press
    // goes to 0, since only 0 leads to 2.
    if (event.x > lastLeftPartX)
        chooseCustomIrFile();
    else
        setState (position.load() == CabinetPosition::ampCabinet ? CabinetPosition::noCabinet : CabinetPosition::ampCabinet, true);

    // A listener may have closed the panel.
    if (safeThis != nullptr)
        repaint();
}

void ThreeWayIRFileSwitch::chooseCustomIrFile()
{
    cabinetFileChooser.choose (*this, [this] (const juce::File& file)
    {
        // Accepting a file notifies listeners, which may delete this switch.
        juce::Component::SafePointer<ThreeWayIRFileSwitch> safeThis (this);

        // An empty File means the chooser was cancelled; only the repaint happens.
        if (file != juce::File())
            loadCustomIrFile (file);

        if (safeThis != nullptr)
            repaint();
    });
}

CabinetFileChooser::Result ThreeWayIRFileSwitch::loadCustomIrFile (const juce::File& file)
{
    const auto result = cabinetFileChooser.check (file);

    // A rejected file leaves path and position unchanged; the result goes back to the caller.
    if (result == CabinetFileChooser::Result::accepted)
    {
        filePath = file.getFullPathName();
        setState (CabinetPosition::userFile, true);
    }

    return result;
}
