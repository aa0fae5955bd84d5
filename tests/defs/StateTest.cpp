/*
 * Tests saving and restoring the processor's state. It checks the binary wrapper around the XML
 * text, which attributes and child elements a restore reads, how partial, malformed or hostile
 * input is handled, how parameter values are bounded, and how a restore behaves across threads.
 * Helpers install amp models, wrap XML in the binary form with copyXmlToBinary, or build raw
 * blocks with a chosen magic and length. Snapshot captures every parameter and the amp
 * collection's selection, so two processors, or one processor at two moments, compare in one
 * expression. The later tests run prepared processors on test signals to check what a restore
 * sounds like, how long it holds the calling thread, and whether background loading finishes.
 */
#include "TestDefinitions.h"
#include "TorvoAudioProcessor.h"
#include "stages/AmpProcessor.h"
#include "stages/TorvoAudioProcessorBase.h"

#include <gtest/gtest.h>
#include "HostileCabinetFiles.h"
#include "TestSignals.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
    // Reads the parameter in its own range from the atomic the value tree state keeps for it.
    float valueOf (TorvoAudioProcessor& processor, const char* id)
    {
        return processor.getValueTreeState().getRawParameterValue (id)->load();
    }

    // Converts a value from the parameter's range to 0..1 and sets it as a host would.
    void setValue (TorvoAudioProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Two amps with three presets each, all setting drive to 0.05. A drive of exactly 0.05 after a
    // restore would mean a preset was applied.
    void giveAmps (TorvoAudioProcessor& processor)
    {
        std::vector<std::shared_ptr<SoundSettings>> amps;

        for (const auto* name : { "Alpha", "Beta" })
        {
            auto amp = makeAmp (name);
            for (const auto* preset : { "P0", "P1", "P2" })
                amp->presets.push_back (makePreset (preset, { { "drive", 0.05 } }));
            amps.push_back (amp);
        }

        useAmps (processor, amps);
    }

    // Saves the state and parses it back; the result is null when the saved bytes do not hold XML
    // in the binary wrapper.
    std::unique_ptr<juce::XmlElement> stateXml (TorvoAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    // The parse result is dereferenced directly, so each caller must pass text that parses.
    juce::MemoryBlock wrap (const juce::String& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
        return block;
    }

    // Writes the magic and the length as two ints, then the text with no trailing zero. Tests can
    // therefore give lengths that disagree with the text that follows.
    juce::MemoryBlock rawBlock (juce::uint32 magic, juce::int32 length, const std::string& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt (length);
        out.write (text.data(), text.size());
        return out.getMemoryBlock();
    }

    struct Snapshot
    {
        // Parameters are taken normalised, in the order getParameters gives, so two snapshots
        // compare value for value.
        explicit Snapshot (TorvoAudioProcessor& p)
        {
            for (auto* parameter : p.getParameters())
                values.push_back (parameter->getValue());

            auto& c = p.getAmpCollection();
            amp = c.currentAmpIndex;
            for (auto& a : c.amps)
                presets.push_back (a->currentPreset);
            // cabIrOn is atomic and is loaded into the tuple; the other two fields are read as
            // they are.
            cabinet = { c.selectedFactoryIr, c.customIrInUse, c.cabIrOn.load() };
            file = c.customIrFilename;
        }

        bool operator== (const Snapshot& o) const
        {
            return values == o.values && amp == o.amp && presets == o.presets && cabinet == o.cabinet && file == o.file;
        }

        std::vector<float> values;
        int amp = 0;
        std::vector<int> presets;
        std::tuple<int, bool, bool> cabinet;
        juce::String file;
    };

    class State : public ::testing::Test
    {
    protected:
        void SetUp() override { giveAmps (processor); }

        // A processor away from every default.
        void moveAway()
        {
            // Every field moves off its default, so a lost field shows up as a Snapshot mismatch.
            // The cabinet file's name holds quotes, an ampersand and angle brackets, which saving
            // must carry through XML escaping.
            auto& c = processor.getAmpCollection();
            c.currentAmpIndex = 1;
            c.amps[1]->currentPreset = 2;
            c.selectedFactoryIr = 3;
            c.customIrInUse = true;
            c.cabIrOn = false;
            c.customIrFilename = writeCabinetWav (homeFile ("Music/cab \"one\" & <two>.wav")).getFullPathName();

            // Each parameter gets its own value, 0.01, 0.05, 0.09 and so on in steps of 0.04.
            // Switches get 1 instead, as a fractional value would not hold on a switch.
            float value = 0.01f;
            for (auto* parameter : processor.getParameters())
            {
                const auto isSwitch = dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr;
                parameter->setValueNotifyingHost (isSwitch ? 1.0f : value);
                value += 0.04f;
            }
        }

        TorvoAudioProcessor processor;
    };
}

TEST_F (State, SaveAndRestoreGiveBackAmpPresetParametersAndCabinetWithoutApplyingThePreset)
{
    moveAway();
    const Snapshot saved (processor);

    juce::MemoryBlock block;
    processor.getStateInformation (block);

    // The binary wrapper: magic, text length, one-line text with declaration, a zero byte.
    ASSERT_GT (block.getSize(), 9u);
    // Header of 4 magic bytes and a 4-byte little-endian text length, then the text and one zero
    // byte, so the size is length + 9; a length of 100 gives 109 bytes.
    EXPECT_EQ (juce::String (static_cast<const char*> (block.getData()), 4), "VC2!");
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
    ASSERT_EQ ((size_t) length + 9, block.getSize());
    EXPECT_EQ (static_cast<const char*> (block.getData())[8 + length], 0);
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (block.getData()) + 8));
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_FALSE (text.containsChar ('\n'));

    TorvoAudioProcessor restored;
    // The target gets the same amps, so the amp and preset indices point at matching entries.
    giveAmps (restored);
    restored.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_TRUE (Snapshot (restored) == saved);
    // Drive comes back as saved rather than as the 0.05 every preset holds, so the preset was not
    // applied on restore.
    EXPECT_NE (valueOf (restored, "drive"), 0.05f) << "the restored preset is not applied";
}

TEST_F (State, TheStateHoldsOneFreshCabinetElementAfterAnyRestore)
{
    // A null pointer with zero size must be ignored.
    processor.setStateInformation (nullptr, 0);

    // Three cabinet elements, one with a lowercase tag; only the first CabIR, with factory index
    // 1, is taken.
    const auto blob = wrap (R"(<TorvoV100 AmpNr="1" presetNr="1" extra="kept">
        <CabIR selectedFactoryIr="1"/><cabir selectedFactoryIr="2"/><CabIR selectedFactoryIr="3"/></TorvoV100>)");
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (processor.getAmpCollection().selectedFactoryIr, 1) << "the first one counts";

    processor.getAmpCollection().selectedFactoryIr = 2;

    // The second round checks the same layout after a save and restore of the first round's
    // output, so duplicates never return and the unknown "extra" attribute keeps surviving.
    for (int round = 0; round < 2; ++round)
    {
        const auto xml = stateXml (processor);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "TorvoV100");
        EXPECT_EQ (xml->getIntAttribute ("AmpNr"), 1);
        EXPECT_EQ (xml->getIntAttribute ("presetNr"), 1);
        EXPECT_EQ (xml->getStringAttribute ("extra"), "kept");

        int cabinets = 0;
        for (auto* child : xml->getChildIterator())
            cabinets += child->hasTagName ("CabIR") ? 1 : 0;
        EXPECT_EQ (cabinets, 1);

        const auto* cab = xml->getChildByName ("CabIR");
        ASSERT_NE (cab, nullptr);
        // The single cabinet element is the last child, and its attributes come in a fixed order,
        // selectedFactoryIr first and customIrFilename fourth.
        EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 1), cab);
        EXPECT_EQ (cab->getStringAttribute ("selectedFactoryIr"), "2");
        EXPECT_EQ (cab->getStringAttribute ("customIrInUse"), "0");
        EXPECT_EQ (cab->getStringAttribute ("cabIrOn"), "1");
        EXPECT_EQ (cab->getAttributeName (0), "selectedFactoryIr");
        EXPECT_EQ (cab->getAttributeName (3), "customIrFilename");

        juce::MemoryBlock again;
        processor.getStateInformation (again);
        processor.setStateInformation (again.getData(), (int) again.getSize());
    }
}

TEST_F (State, PartialStatesRestoreWhatTheyHold)
{
    // Each case gives the expected amp index, both amps' preset indices, drive, the factory
    // cabinet and the cabinet switch after restoring into a fresh processor with giveAmps' amps. A
    // drive of 0.5 is the default, showing that no preset's 0.05 was applied.
    const struct Case
    {
        const char* xml;
        int amp;
        std::vector<int> presets;
        float drive;
        int factoryIr;
        bool cabOn;
    } cases[] = {
        // No "AmpNr": parameters and cabinet only.
        { R"(<TorvoV100 presetNr="2"><PARAM id="drive" value="0.7"/><CabIR selectedFactoryIr="2" cabIrOn="0"/></TorvoV100>)",
          0, { 0, 0 }, 0.7f, 2, false },
        // "AmpNr" without "presetNr": amp only, no preset index moves.
        { R"(<TorvoV100 AmpNr="1"><PARAM id="drive" value="0.7"/></TorvoV100>)", 1, { 0, 0 }, 0.7f, 0, true },
        { R"(<TorvoV100 AmpNr="1" presetNr="2"/>)", 1, { 0, 2 }, 0.5f, 0, true },
        // Out of range: amp stays; the preset index is checked against the current amp.
        { R"(<TorvoV100 AmpNr="2" presetNr="1"/>)", 0, { 1, 0 }, 0.5f, 0, true },
        { R"(<TorvoV100 AmpNr="-1" presetNr="3"/>)", 0, { 0, 0 }, 0.5f, 0, true },
        { R"(<TorvoV100 AmpNr="1" presetNr="-2"/>)", 1, { 0, 0 }, 0.5f, 0, true },
        // A cabinet element without "cabIrOn" turns the cabinet on.
        { R"(<TorvoV100><CabIR customIrInUse="true" customIrFilename="x.wav"/></TorvoV100>)", 0, { 0, 0 }, 0.5f, 0, true },
        // Another document type: no parameters, the rest is read.
        { R"(<OtherState AmpNr="1" presetNr="1"><PARAM id="drive" value="0.9"/><CabIR selectedFactoryIr="1"/></OtherState>)",
          1, { 0, 1 }, 0.5f, 1, true },
        // The type compares without regard to case.
        { R"(<torvov100><PARAM id="drive" value="0.25"/></torvov100>)", 0, { 0, 0 }, 0.25f, 0, true },
    };

    for (const auto& c : cases)
    {
        TorvoAudioProcessor p;
        giveAmps (p);
        auto& collection = p.getAmpCollection();
        // The switch starts off, so a CabIR without cabIrOn can be seen turning it on, and a state
        // with no CabIR can be seen leaving it off.
        collection.cabIrOn = false;

        const auto blob = wrap (c.xml);
        p.setStateInformation (blob.getData(), (int) blob.getSize());

        // For AmpNr 2 and presetNr 1, the amp stays at 0 and preset 1 is checked against amp 0's
        // three presets, giving { 1, 0 }.
        EXPECT_EQ (collection.currentAmpIndex.load(), c.amp) << c.xml;
        EXPECT_EQ (collection.amps[0]->currentPreset, c.presets[0]) << c.xml;
        EXPECT_EQ (collection.amps[1]->currentPreset, c.presets[1]) << c.xml;
        EXPECT_FLOAT_EQ (valueOf (p, "drive"), c.drive) << c.xml;
        EXPECT_EQ (collection.selectedFactoryIr, c.factoryIr) << c.xml;

        if (juce::String (c.xml).contains ("CabIR"))
            EXPECT_EQ (collection.cabIrOn.load(), c.cabOn) << c.xml;
        else
            EXPECT_FALSE (collection.cabIrOn.load()) << "no cabinet element leaves the choice: " << c.xml;
    }
}

TEST_F (State, BytesThatHoldNoStateChangeNothing)
{
    moveAway();
    const Snapshot before (processor);

    // A valid state whose restore would visibly change amp, preset and drive; each corrupted form
    // of it must change none of these.
    const auto valid = wrap (R"(<TorvoV100 AmpNr="0" presetNr="0"><PARAM id="drive" value="0.9"/></TorvoV100>)");
    // The text alone: the 8 header bytes and the trailing zero are stripped.
    const std::string xml (static_cast<const char*> (valid.getData()) + 8, valid.getSize() - 9);

    // A fixed seed gives the same noise on every run.
    juce::Random random (4);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    // Blocks in order: empty, eight zero bytes, zero lengths, negative lengths, a different magic,
    // lengths that cut the text at its half or inside the value attribute, a lone bracket, three
    // bytes that are not a document, a length past the text, a leading zero byte, an entity
    // defined through itself, and noise.
    const std::vector<juce::MemoryBlock> blobs = {
        {},
        juce::MemoryBlock (8, true),
        rawBlock (0x21324356, 0, ""),
        rawBlock (0x21324356, 0, xml),
        rawBlock (0x21324356, -5, xml),
        rawBlock (0x21324356, std::numeric_limits<int>::min(), xml),
        rawBlock (0x12345678, (int) xml.size(), xml),
        rawBlock (0x21324356, (int) xml.size() / 2, xml),
        rawBlock (0x21324356, (int) xml.find ("value") + 3, xml),
        rawBlock (0x21324356, 1, "<"),
        rawBlock (0x21324356, 3, std::string ("\xf4\x8f\xbf", 3)),
        rawBlock (0x21324356, 40, "<TorvoV100 AmpNr=\"0\"/>\xc3"),
        rawBlock (0x21324356, 8, std::string ("\0<Torvo/>", 9)),
        rawBlock (0x21324356, 200, "<!DOCTYPE t [<!ENTITY e \"&e;\">]><TorvoV100 AmpNr=\"&e;\"/>"),
        noise,
    };

    for (size_t i = 0; i < blobs.size(); ++i)
    {
        processor.setStateInformation (blobs[i].getData(), (int) blobs[i].getSize());
        // Each blob is compared with the state from before any of them, so one bad restore shows
        // at its own index.
        EXPECT_TRUE (Snapshot (processor) == before) << "blob " << i;
    }

    // A huge length over a short block reads only what is there.
    processor.setStateInformation (noise.getData(), 8);
    // After an 8-byte header of noise, a length of INT_MAX over a short block is still read: amp 0
    // and drive 0.9 are taken from the text that is there.
    const auto huge = rawBlock (0x21324356, std::numeric_limits<int>::max(), xml);
    processor.setStateInformation (huge.getData(), (int) huge.getSize());
    EXPECT_EQ (processor.getAmpCollection().currentAmpIndex.load(), 0);
    EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.9f);
}

TEST_F (State, ParameterValuesFromAStateStayInRange)
{
    // Drive is set to 0.3 first, so it can be seen keeping its value when its entry reads as NaN.
    setValue (processor, "drive", 0.3f);
    const auto blob = wrap (R"(<TorvoV100><PARAM id="drive" value="nan"/><PARAM id="bass" value="1e300"/>
        <PARAM id="middle" value="-inf"/><PARAM id="fx" value="7"/><PARAM id="master" value="text"/></TorvoV100>)");
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    for (const auto* id : { "drive", "bass", "middle", "fx", "master" })
    {
        // NaN, 1e300, -inf, 7 and non-numeric text must each leave a finite value within 0..1.
        const auto value = valueOf (processor, id);
        EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << id << " = " << value;
    }

    EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.3f) << "an unreadable value keeps the parameter";

    // The same for a preset.
    auto amp = makeAmp ("NaN");
    // The same rule holds when applying a preset: the NaN entry keeps drive at 0.7 while the valid
    // bass entry is applied.
    amp->presets.push_back (makePreset ("P", { { "drive", std::nan ("") }, { "bass", 0.2 } }));
    useAmps (processor, { amp });
    setValue (processor, "drive", 0.7f);
    processor.applyCurrentPreset();
    EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.7f);
    EXPECT_FLOAT_EQ (valueOf (processor, "bass"), 0.2f);
}

TEST_F (State, ValuesAHostMadeNotANumberRestoreAsDefaults)
{
    // The host set values that are not numbers; its saved state carries them back.
    for (const auto* id : { "drive", "fx" })
        processor.getValueTreeState().getParameter (id)->setValue (std::nanf (""));

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    processor.setStateInformation (block.getData(), (int) block.getSize());

    // The saved NaN restores as each parameter's default, 0.5 for drive and 0 for fx here.
    EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.5f);
    EXPECT_FLOAT_EQ (valueOf (processor, "fx"), 0.0f);
}

TEST_F (State, AfterARestoreEveryParameterHoldsTheValueTheEngineReads)
{
    // A host left the switches between their positions and a knob off the grid; the state writes
    // a switch between positions too, and a value that is not a number.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getNumSteps() == 2 ? 0.156908f : 0.337f);

    // The blob also gives fx a value of 0.3 and drive a NaN.
    const auto blob = wrap (R"(<TorvoV100><PARAM id="fx" value="0.3"/><PARAM id="drive" value="nan"/>
        <PARAM id="effects_reverb_on" value="1"/><PARAM id="bass" value="0.25"/></TorvoV100>)");
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        // The exact comparison checks that each parameter's normalised value and the raw value the
        // engine reads describe the same setting, with no leftover between positions or off the
        // grid.
        EXPECT_EQ (ranged->getValue(), ranged->convertTo0to1 (valueOf (processor, ranged->paramID.toRawUTF8())))
            << ranged->paramID;
    }

    // fx's 0.3 reads back as 0 and reverb's 1 as 1.
    EXPECT_EQ (valueOf (processor, "fx"), 0.0f);
    EXPECT_EQ (valueOf (processor, "effects_reverb_on"), 1.0f);
}

TEST_F (State, APresetIndexRestoredOnAHostThreadIsReadSafelyMeanwhile)
{
    // States naming presets 1 and 2 restored on a host thread while the message thread reads the
    // current amp's preset index, as the top bar does.
    std::vector<juce::MemoryBlock> states;

    // Two saved states that differ only in amp 0's preset index, 1 and 2.
    for (const auto preset : { 1, 2 })
    {
        processor.getAmpCollection().amps[0]->currentPreset = preset;
        states.emplace_back();
        processor.getStateInformation (states.back());
    }

    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        // 200 restores alternate between the two states; i = 199 is odd, so the last one restores
        // preset 2, which the final check expects.
        for (int i = 0; i < 200; ++i)
            processor.setStateInformation (states[(size_t) i % 2].getData(), (int) states[(size_t) i % 2].getSize());

        done = true;
    });

    int reads = 0;

    // Runs until the host thread finishes and at least one read happened. Each pass lets posted
    // messages run for 1 ms, so refreshes queued by the restores are delivered meanwhile.
    while (! done || reads == 0)
    {
        const int index = processor.getAmpCollection().amps[0]->currentPreset;
        // Each read must see one of the two restored indices, never a torn or intermediate value.
        EXPECT_TRUE (index == 1 || index == 2) << index;
        ++reads;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    host.join();
    EXPECT_EQ (processor.getAmpCollection().amps[0]->currentPreset, 2);
}

TEST_F (State, WithoutAmpModelsTheStateStillSavesAndRestores)
{
    // useAmps with an empty list leaves the processor with no amp models.
    useAmps (processor, {});
    processor.getAmpCollection().selectedFactoryIr = 2;
    setValue (processor, "drive", 0.3f);

    const auto xml = stateXml (processor);
    ASSERT_NE (xml, nullptr);
    // With no amps the state still saves, writing AmpNr 0 and presetNr -1.
    EXPECT_EQ (xml->getIntAttribute ("AmpNr"), 0);
    EXPECT_EQ (xml->getIntAttribute ("presetNr"), -1);

    juce::MemoryBlock block;
    processor.getStateInformation (block);

    TorvoAudioProcessor empty;
    useAmps (empty, {});
    empty.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (valueOf (empty, "drive"), 0.3f);
    EXPECT_EQ (empty.getAmpCollection().selectedFactoryIr, 2);

    // Restored into a processor with amps, "presetNr" -1 moves no preset index.
    TorvoAudioProcessor full;
    // presetNr -1 is out of range for any amp, so preset index 1 set before the restore must
    // survive it.
    giveAmps (full);
    full.getAmpCollection().amps[0]->currentPreset = 1;
    full.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (full.getAmpCollection().amps[0]->currentPreset, 1);
}

TEST_F (State, ARestoreFromAnotherThreadRefreshesTheEditorOnTheMessageThread)
{
    // An editor is open on the source too, so moveAway's values are saved while one exists.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    moveAway();
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    TorvoAudioProcessor target;
    giveAmps (target);
    std::unique_ptr<juce::AudioProcessorEditor> targetEditor (target.createEditorIfNeeded());

    std::thread host ([&] { target.setStateInformation (block.getData(), (int) block.getSize()); });
    host.join();
    // The restore on the other thread posts its editor refresh; this dispatch loop delivers it
    // before the snapshots are compared.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_TRUE (Snapshot (target) == Snapshot (processor));

    // A refresh posted for a processor that is gone never runs.
    {
        // This processor and its editor are destroyed while the refresh its restore posted is
        // still queued; the dispatch loop that follows must not run it.
        TorvoAudioProcessor shortLived;
        std::unique_ptr<juce::AudioProcessorEditor> shortEditor (shortLived.createEditorIfNeeded());
        std::thread other ([&] { shortLived.setStateInformation (block.getData(), (int) block.getSize()); });
        other.join();
        shortLived.editorBeingDeleted (shortEditor.get());
        shortEditor.reset();
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // Each processor is told of its editor's end before the unique_ptrs delete the editors at
    // scope end.
    target.editorBeingDeleted (targetEditor.get());
    processor.editorBeingDeleted (editor.get());
}

TEST (OtherEditionState, RestoresTheSharedParametersOnly)
{
    TorvoAudioProcessor processor;
    giveAmps (processor);
    // A cabinet selection is set first, so the foreign element can be seen not touching it.
    auto& selection = processor.getAmpCollection();
    selection.selectedFactoryIr = 2;
    selection.cabIrOn = true;

    // Parameters this edition lacks and the other edition's cabinet element are left aside.
    const auto block = wrap (R"(<TorvoV100 AmpNr="1" presetNr="2"><PARAM id="drive" value="0.3"/>
        <PARAM id="depth" value="0.9"/><PARAM id="cabSim_type" value="2"/><CustomCabIr fileName="/gone/cab.wav"/></TorvoV100>)");
    // The state names amp 1 and preset 2, sets drive and two parameters this processor lacks, and
    // has a CustomCabIr element instead of CabIR.
    processor.setStateInformation (block.getData(), (int) block.getSize());

    // The amp index and the shared drive parameter are taken; cabSim_type has no parameter here,
    // and the cabinet selection and file name stay as they were.
    EXPECT_EQ (selection.currentAmpIndex.load(), 1);
    EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.3f);
    EXPECT_EQ (processor.getValueTreeState().getParameter ("cabSim_type"), nullptr);
    EXPECT_EQ (selection.selectedFactoryIr, 2);
    EXPECT_TRUE (selection.cabIrOn.load());
    EXPECT_TRUE (selection.customIrFilename.isEmpty());

    const auto again = stateXml (processor);
    ASSERT_NE (again, nullptr);
    // The next save writes a CabIR element even though the restored state had none.
    EXPECT_NE (again->getChildByName ("CabIR"), nullptr);
}

namespace
{
    juce::MemoryBlock cabinetState (int factoryIndex, bool custom, const juce::String& file)
    {
        // A state with AmpNr 0 and one CabIR carrying all four attributes, with the cabinet
        // switched on and no PARAM children.
        juce::XmlElement xml ("TorvoV100");
        xml.setAttribute ("AmpNr", 0);
        auto* cab = xml.createNewChildElement ("CabIR");
        cab->setAttribute ("selectedFactoryIr", factoryIndex);
        cab->setAttribute ("customIrInUse", custom ? 1 : 0);
        cab->setAttribute ("cabIrOn", 1);
        cab->setAttribute ("customIrFilename", file);

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    // A WAV whose header promises more samples than the file holds.
    juce::File writeCutShortWav (const juce::File& file)
    {
        // The file is written whole and then cut at half its byte size, so its header promises
        // more audio than remains.
        writeCabinetWav (file, 4800);
        juce::FileOutputStream out (file);
        out.setPosition (file.getSize() / 2);
        out.truncate();
        return file;
    }
}

TEST_F (State, ARestoredCabinetFileThatCannotBeUsedGivesWayToAFactoryCabinet)
{
    using Status = CabinetFile::Status;
    // A text file with a .wav name, which the format check must reject.
    const auto text = homeFile ("Music/notes.wav");
    text.getParentDirectory().createDirectory();
    ASSERT_TRUE (text.replaceWithText ("not audio at all"));

    const struct Case
    {
        const char* what;
        int factoryIndex;
        bool custom;
        juce::String file;
        int expectedFactory;
        bool expectedCustom;
        Status notice;
    } cases[] = {
        { "deleted since", 2, true, homeFile ("Music/gone.wav").getFullPathName(), 2, false, Status::notFound },
        { "no samples", 1, true, writeCabinetWav (homeFile ("Music/empty.wav"), 0).getFullPathName(), 1, false, Status::unsupportedFormat },
        { "text named .wav", 3, true, text.getFullPathName(), 3, false, Status::unsupportedFormat },
        { "cut short", 1, true, writeCutShortWav (homeFile ("Music/cut.wav")).getFullPathName(), 1, false, Status::unsupportedFormat },
        { "32-bit float", 1, true, writeCabinetWav (homeFile ("Music/float.wav"), 480, 48000.0, 32).getFullPathName(), 1, false, Status::unsupportedFormat },
        { "custom flag, no name: nothing to tell", 2, true, {}, 2, false, Status::usable },
        { "factory index past the list", 9, false, {}, 0, false, Status::usable },
        { "deleted and a negative index", -1, true, homeFile ("Music/gone.wav").getFullPathName(), 0, false, Status::notFound },
        { "a usable file", 9, true, writeCabinetWav (homeFile ("Music/good.wav")).getFullPathName(), 0, true, Status::usable },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TorvoAudioProcessor p;
        giveAmps (p);
        const auto state = cabinetState (c.factoryIndex, c.custom, c.file);
        p.setStateInformation (state.getData(), (int) state.getSize());

        const auto& selection = p.getAmpCollection();
        EXPECT_EQ (selection.selectedFactoryIr.load(), c.expectedFactory);
        EXPECT_EQ (selection.customIrInUse.load(), c.expectedCustom);
        // The stored file name is kept whatever its fate, while the custom flag follows the
        // checks.
        EXPECT_EQ (selection.customIrFilename, c.file) << "the name stays for the menu";

        // take() hands over the pending notice; the path is empty for a usable result and the
        // file's path otherwise.
        const auto notice = p.getCabinetNotice().take();
        EXPECT_EQ (notice.status, c.notice);
        EXPECT_EQ (notice.path, c.notice == Status::usable ? juce::String() : c.file);

        // Told once: the same state again posts nothing new.
        p.setStateInformation (state.getData(), (int) state.getSize());
        // A second restore naming the same file posts no new notice, so take() gives usable.
        EXPECT_EQ (p.getCabinetNotice().take().status, Status::usable);
    }
}

TEST (CabinetAtStartUp, AStateNamingAnUnusableCabinetSoundsLikeAFactoryCabinet)
{
    // The embedded amp models and cabinets; a restore before the first preparation, as the
    // standalone shell does at start-up, then a strummed guitar.
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    // The guitar signal is generated once and shared by every render below.
    const auto guitar = TestSignals::pluckedStrings (rate, -12.0f);

    const auto levelAfterRestore = [&] (const juce::MemoryBlock& state)
    {
        TorvoAudioProcessor p;
        // As at start-up, the state is restored before the rate and block size are known or
        // prepareToPlay runs.
        p.setStateInformation (state.getData(), (int) state.getSize());
        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareToPlay (rate, block);

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        // Lets the background loaders take every response and the amp's fade-in pass.
        for (int i = 0; i < 100; ++i)
        {
            // 100 silent blocks with 5 ms of sleep each, at least half a second, give the
            // background loaders and the amp's fade-in time before measuring.
            buffer.clear();
            p.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        double sum = 0.0;
        int count = 0;
        float peak = 0.0f;

        // Only whole blocks are processed; a tail shorter than 256 samples is dropped.
        for (int start = 0; start + block <= guitar.getNumSamples(); start += block)
        {
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, guitar, 0, start, block);

            p.processBlock (buffer, midi);

            for (int i = 0; i < block; ++i)
            {
                const auto sample = buffer.getSample (0, i);
                sum += (double) sample * sample;
                peak = std::max (peak, std::abs (sample));
                ++count;
            }
        }

        // Mean-square level in dB of the left channel over every processed sample, plus its peak.
        // The 1e-20 keeps log10 finite on silence.
        return std::make_pair (10.0 * std::log10 (sum / count + 1.0e-20), peak);
    };

    TorvoAudioProcessor probe;
    // Skips when the build lacks amp models or factory cabinet 1.
    if (probe.getAmpCollection().amps.empty() || ! probe.getAmpCollection().isUsableFactoryIr (1))
        GTEST_SKIP() << "needs the embedded amp models and cabinets";

    // The two references: factory cabinet 1, which the unusable custom files fall back to, and
    // cabinet 0, which an out-of-range index falls back to.
    const auto reference = levelAfterRestore (cabinetState (1, false, {}));
    const auto firstCabinet = levelAfterRestore (cabinetState (0, false, {}));

    const auto empty = writeCabinetWav (homeFile ("Music/start-empty.wav"), 0);
    const struct { const char* what; juce::MemoryBlock state; std::pair<double, float> expected; } cases[] = {
        { "deleted file", cabinetState (1, true, homeFile ("Music/deleted.wav").getFullPathName()), reference },
        { "file without samples", cabinetState (1, true, empty.getFullPathName()), reference },
        { "factory index out of range", cabinetState (17, false, {}), firstCabinet },
    };

    for (const auto& c : cases)
    {
        const auto level = levelAfterRestore (c.state);
        // The level must lie within 1 dB of its reference and the peak within a quarter of the
        // reference peak.
        EXPECT_NEAR (level.first, c.expected.first, 1.0) << c.what;
        EXPECT_NEAR (level.second, c.expected.second, 0.25f * c.expected.second) << c.what;
    }
}

// A restore hands the stages only what it changes: the same state (or none) nothing, so no mute
// and no response loaded again; another factory cabinet the cabinet stage alone; another amp
// model every stage, whereupon the amp mutes. Switching the cabinet off is the block's bypass.
TEST (StateHandOver, ARestoreReachesOnlyTheStagesItChanges)
{
    // Prepared first, so a restore reaches real stages.
    TorvoAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    // Returns a copy of the saved state with one attribute of its CabIR element set to the given
    // value.
    const auto cabinet = [&] (const char* attribute, int value)
    {
        return editedState (saved, [=] (juce::XmlElement& xml) { xml.getChildByName ("CabIR")->setAttribute (attribute, value); });
    };

    expectRestoreEffects (processor, saved, {
        { "the same state", saved, {} },
        { "bytes that hold no state", juce::MemoryBlock ("none", 4), {} },
        { "another factory cabinet", cabinet ("selectedFactoryIr", 2), { false, false, true } },
        { "the cabinet off", cabinet ("cabIrOn", 0), {} },
        { "another amp model", editedState (saved, [] (juce::XmlElement& xml) { xml.setAttribute ("AmpNr", 1); }),
          { true, true, true } },
    });
}

namespace
{
    bool anyStageLoading (TorvoAudioProcessor& processor)
    {
        // Checks every node of both the pedal and the amp graph; only nodes whose processor is a
        // TorvoAudioProcessorBase can report loading.
        for (auto* graph : { &processor.getPedalGraph(), &processor.getAmpGraph() })
            for (auto* node : graph->getNodes())
                if (auto* stage = dynamic_cast<TorvoAudioProcessorBase*> (node->getProcessor()); stage != nullptr && stage->isLoading())
                    return true;

        return false;
    }

    // The largest cabinet file the checks let through: five seconds of 24-bit stereo at 96000 Hz.
    juce::File writeLargestCabinet (const juce::File& file)
    {
        // 480000 stereo frames of noise that decay by exp(-i / 50000), down to about 7e-5 by the
        // last frame.
        juce::AudioBuffer<float> noise (2, 5 * 96000);
        juce::Random random (1);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (channel, i, (random.nextFloat() - 0.5f) * std::exp (-(float) i / 50000.0f));

        file.getParentDirectory().createDirectory();
        file.deleteFile();
        // The writer takes the stream over on success, so the unique_ptr gives it up only after
        // the writer exists.
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 96000.0, 2, 24, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples());
        return file;
    }
}

TEST (HostileCabinet, AStateOrPresetNamingItReturnsAtOnceAndGivesWayToAFactoryCabinet)
{
    // A running processor with the embedded amp models; the state and the user preset name a
    // cabinet file that must never be opened, or read whole, on the caller's thread. The largest
    // usable file is taken, and read in the background.
    using Status = CabinetFile::Status;
    using HostileCabinetFiles::Kind;
    constexpr double rate = 44100.0;
    constexpr int block = 512;

    TorvoAudioProcessor p;
    // Skips when the build lacks amp models or factory cabinet 2.
    if (p.getAmpCollection().amps.empty() || ! p.getAmpCollection().isUsableFactoryIr (2))
        GTEST_SKIP() << "needs the embedded amp models and cabinets";

    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);

    auto& selection = p.getAmpCollection();
    const auto settings = p.getCurrentSoundSettings();
    // A preset added to the current amp for the preset path, with factory cabinet 2 beside its
    // custom file.
    settings->presets.push_back (makePreset ("Hostile", { { "drive", 0.3 } }, true));
    auto& preset = *settings->presets.back();
    preset.factoryCabIrIndex = 2;

    // The hostile names, plus one usable file that is large but must still be read without
    // blocking the caller.
    auto names = HostileCabinetFiles::make (homeFile ("Music/hostile"));
    const auto largest = writeLargestCabinet (homeFile ("Music/largest.wav")).getFullPathName();
    names.push_back ({ "the largest usable file", largest, Kind::file });

    for (const auto& name : names)
    {
        const auto usable = name.path == largest;
        // Only the largest file is usable. Other regular files are rejected as a format, and
        // anything else is not found.
        const auto expectedNotice = usable ? Status::usable : name.kind == Kind::file ? Status::unsupportedFormat : Status::notFound;

        for (const bool fromPreset : { false, true })
        {
            SCOPED_TRACE (juce::String (name.what) + (fromPreset ? ", preset" : ", state"));
            // Each run starts from factory 0, custom off and no file name, so the checks below see
            // only this run's result.
            selection.customIrInUse = false;
            selection.selectedFactoryIr = 0;
            selection.customIrFilename = {};

            const auto state = cabinetState (2, true, name.path);
            preset.customIRFileName = name.path;
            settings->currentPreset = (int) settings->presets.size() - 1;

            // Times the apply or the restore on this thread, which must return within
            // restoreBoundMs whatever the file.
            const auto ms = HostileCabinetFiles::millisecondsFor ([&]
            {
                if (fromPreset)
                    p.applyCurrentPreset();
                else
                    p.setStateInformation (state.getData(), (int) state.getSize());
            });

            EXPECT_LT (ms, HostileCabinetFiles::restoreBoundMs);
            EXPECT_EQ (selection.customIrInUse.load(), usable);
            // Both the state and the preset name factory cabinet 2, which stays chosen whether or
            // not the custom file is used.
            EXPECT_EQ (selection.selectedFactoryIr.load(), 2);
            EXPECT_EQ (selection.customIrFilename, name.path) << "the name stays for the menu";

            // Told once; the preset right after names the same file.
            EXPECT_EQ (p.getCabinetNotice().take().status, fromPreset ? Status::usable : expectedNotice);

            // Waits up to 20 seconds for background loading to end, so one run's work does not
            // carry into the next.
            const auto deadline = juce::Time::getMillisecondCounter() + 20000;
            while (anyStageLoading (p) && juce::Time::getMillisecondCounter() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            EXPECT_FALSE (anyStageLoading (p));
        }
    }
}

namespace
{
    // A render of a guitar right after a restore, not in real time, in blocks of 512.
    struct RenderAfterRestore
    {
        static constexpr double rate = 48000.0;
        static constexpr int block = 512;
        // Blocks that cover a 50 ms cross-fade: 0.05 × 48000 = 2400 samples, 2400 / 512 = 4, plus
        // one gives 5, so the check runs on the block starting at sample 2560.
        static constexpr int fadeBlocks = (int) (0.05 * rate) / block + 1;

        std::vector<float> operator() (const juce::MemoryBlock& state, bool cabinetChanges)
        {
            TorvoAudioProcessor p;
            // Non-real-time mode is what lets the first block after a restore take every response.
            p.setNonRealtime (true);
            p.setRateAndBufferSizeDetails (rate, block);
            p.prepareToPlay (rate, block);

            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            std::vector<float> output;

            const auto process = [&] (const float* input)
            {
                buffer.clear();

                if (input != nullptr)
                    for (int channel = 0; channel < 2; ++channel)
                        buffer.copyFrom (channel, 0, input, block);

                p.processBlock (buffer, midi);
            };

            // The amp stage's mute after a new definition runs on the clock: it is waited out
            // on silence, as offline renders do.
            const auto waitOutTheAmpsMute = [&]
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (AmpProcessor::muteMs + 50));
            };

            // One silent block, the amp's mute waited out, then silent blocks until every stage
            // has settled, so each restore starts from the same steady processor.
            process (nullptr);
            waitOutTheAmpsMute();

            while (! p.haveStagesSettled())
                process (nullptr);

            p.setStateInformation (state.getData(), (int) state.getSize());

            // Renders at most one second of the guitar, 48000 samples, and keeps the left channel.
            for (int start = 0; start + block <= juce::jmin (guitar.getNumSamples(), (int) rate); start += block)
            {
                process (guitar.getReadPointer (0, start));
                output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);

                // The cabinet node's processor, looked up again after each block.
                const auto* cabinet = dynamic_cast<TorvoAudioProcessorBase*> (p.getCabSimNode()->getProcessor());

                // The first block starts the cross-fade to the new cabinet, which plays alone
                // once it has run.
                if (cabinetChanges && start == block * fadeBlocks)
                    EXPECT_TRUE (cabinet != nullptr && cabinet->isSettled()) << "the new cabinet alone after the cross-fade";

                // After the first block, no stage may still be loading. The amp's mute is then
                // waited out on the clock, as the silence before the restore was.
                if (start == 0)
                {
                    EXPECT_FALSE (anyStageLoading (p)) << "the first block took every response";

                    waitOutTheAmpsMute();
                }
            }

            return output;
        }

        // Built once per RenderAfterRestore and shared by every call.
        const juce::AudioBuffer<float> guitar = TestSignals::humbuckerDi (rate);
    };
}

TEST (NonRealtime, RendersRightAfterARestoreAreIdenticalAndCrossFadeToTheNewCabinetFromTheFirstBlock)
{
    TorvoAudioProcessor probe;
    // Skips unless the build has at least two amp models, as AmpNr 1 needs a second one.
    if (probe.getAmpCollection().amps.size() < 2)
        GTEST_SKIP() << "needs the embedded amp models";

    const auto cabinetFile = writeCabinetWav (homeFile ("Music/render-cab.wav"), 24000);

    // A state holding only AmpNr 1, with no parameters or cabinet element.
    juce::MemoryBlock ampChange;
    {
        juce::XmlElement xml ("TorvoV100");
        xml.setAttribute ("AmpNr", 1);
        juce::AudioProcessor::copyXmlToBinary (xml, ampChange);
    }

    const struct { const char* what; juce::MemoryBlock state; bool cabinetChanges; } cases[] = {
        { "a custom cabinet", cabinetState (0, true, cabinetFile.getFullPathName()), true },
        { "another amp model", ampChange, false },
    };

    RenderAfterRestore render;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Two renders of the same state must match sample for sample, and the first must reach a
        // peak above 0.01.
        const auto first = render (c.state, c.cabinetChanges);
        EXPECT_TRUE (first == render (c.state, c.cabinetChanges)) << "two renders of one project";
        EXPECT_GT (*std::max_element (first.begin(), first.end()), 0.01f) << "it sounds";
    }
}
