#include "EditorTestSupport.h"
#include "KelpinTestSupport.h"
#include "MissingCabinetAlert.h"

#include <gtest/gtest.h>

using namespace KelpinTest;

namespace
{
    int openAlerts()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        int count = 0;

        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            count += dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)) != nullptr ? 1 : 0;

        return count;
    }

    // A state whose custom cabinet file no longer exists.
    juce::MemoryBlock stateWithDeletedFile (juce::String& path)
    {
        HomeFile cabinet ("deleted cab.wav");
        path = cabinet.file.getFullPathName();

        TorvoAudioProcessor source;
        giveAmps (source);
        source.getCurrentSoundSettings()->cabIr.overridingIrFileName = path;
        return stateOf (source);
    }
}

TEST (CabinetAlert, DeletedFileIsReportedOnceAfterTheRestore)
{
    juce::String path;
    const auto saved = stateWithDeletedFile (path);

    TorvoAudioProcessor processor;
    giveAmps (processor);

    // The restore returns before anything is shown; restoring again while the alert is
    // pending or open adds no second one.
    restore (processor, saved);
    EXPECT_EQ (openAlerts(), 0);
    restore (processor, saved);

    ASSERT_TRUE (EditorTest::pumpUntil ([] { return EditorTest::currentAlert() != nullptr; }));
    restore (processor, saved);
    EditorTest::pump();
    EXPECT_EQ (openAlerts(), 1);

    auto* alert = EditorTest::currentAlert();
    EXPECT_EQ (alert->getName(), "File not found");
    EXPECT_TRUE (alert->getDescription().endsWith ("Cabinet IR file. Using default instead." + path + " not found."))
        << alert->getDescription();
    EXPECT_NE (EditorTest::findTextButton (*alert, "OK"), nullptr);

    EditorTest::clickAlertButton ("OK");
    EXPECT_EQ (openAlerts(), 0);

    // Once dismissed, the next restore of a missing file is reported again.
    restore (processor, saved);
    const auto seen = EditorTest::takeAlert();
    EXPECT_EQ (seen.title, "File not found");
}

TEST (Editor, OpensAndClosesForTheSecondEdition)
{
    TorvoAudioProcessor processor;
    giveAmps (processor);
    prepare (processor);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 600);

    editor->addToDesktop (0);
    editor->setVisible (true);
    EditorTest::pump();

    // A state restore and a preset with the editor open refresh it without trouble.
    restore (processor, stateOf (processor));
    processor.applyCurrentPreset();
    EditorTest::pump();

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    EditorTest::pump();
}
