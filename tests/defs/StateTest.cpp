#include "TestDefinitions.h"
#include "TorvoAudioProcessor.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
    float valueOf (TorvoAudioProcessor& processor, const char* id)
    {
        return processor.getValueTreeState().getRawParameterValue (id)->load();
    }

    void setValue (TorvoAudioProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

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

    std::unique_ptr<juce::XmlElement> stateXml (TorvoAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    juce::MemoryBlock wrap (const juce::String& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
        return block;
    }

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
        explicit Snapshot (TorvoAudioProcessor& p)
        {
            for (auto* parameter : p.getParameters())
                values.push_back (parameter->getValue());

            auto& c = p.getAmpCollection();
            amp = c.currentAmpIndex;
            for (auto& a : c.amps)
                presets.push_back (a->currentPreset);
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
            auto& c = processor.getAmpCollection();
            c.currentAmpIndex = 1;
            c.amps[1]->currentPreset = 2;
            c.selectedFactoryIr = 3;
            c.customIrInUse = true;
            c.cabIrOn = false;
            c.customIrFilename = "/home/me/Music/cab \"one\" & <two>.wav";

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
    EXPECT_EQ (juce::String (static_cast<const char*> (block.getData()), 4), "VC2!");
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
    ASSERT_EQ ((size_t) length + 9, block.getSize());
    EXPECT_EQ (static_cast<const char*> (block.getData())[8 + length], 0);
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (block.getData()) + 8));
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_FALSE (text.containsChar ('\n'));

    TorvoAudioProcessor restored;
    giveAmps (restored);
    restored.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_TRUE (Snapshot (restored) == saved);
    EXPECT_NE (valueOf (restored, "drive"), 0.05f) << "the restored preset is not applied";
}

TEST_F (State, TheStateHoldsOneFreshCabinetElementAfterAnyRestore)
{
    processor.setStateInformation (nullptr, 0);

    const auto blob = wrap (R"(<TorvoV100 AmpNr="1" presetNr="1" extra="kept">
        <CabIR selectedFactoryIr="1"/><cabir selectedFactoryIr="2"/><CabIR selectedFactoryIr="3"/></TorvoV100>)");
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (processor.getAmpCollection().selectedFactoryIr, 1) << "the first one counts";

    processor.getAmpCollection().selectedFactoryIr = 2;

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
        collection.cabIrOn = false;

        const auto blob = wrap (c.xml);
        p.setStateInformation (blob.getData(), (int) blob.getSize());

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

    const auto valid = wrap (R"(<TorvoV100 AmpNr="0" presetNr="0"><PARAM id="drive" value="0.9"/></TorvoV100>)");
    const std::string xml (static_cast<const char*> (valid.getData()) + 8, valid.getSize() - 9);

    juce::Random random (4);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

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
        EXPECT_TRUE (Snapshot (processor) == before) << "blob " << i;
    }

    // A huge length over a short block reads only what is there.
    processor.setStateInformation (noise.getData(), 8);
    const auto huge = rawBlock (0x21324356, std::numeric_limits<int>::max(), xml);
    processor.setStateInformation (huge.getData(), (int) huge.getSize());
    EXPECT_EQ (processor.getAmpCollection().currentAmpIndex.load(), 0);
    EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.9f);
}

TEST_F (State, ParameterValuesFromAStateStayInRange)
{
    setValue (processor, "drive", 0.3f);
    const auto blob = wrap (R"(<TorvoV100><PARAM id="drive" value="nan"/><PARAM id="bass" value="1e300"/>
        <PARAM id="middle" value="-inf"/><PARAM id="fx" value="7"/><PARAM id="master" value="text"/></TorvoV100>)");
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    for (const auto* id : { "drive", "bass", "middle", "fx", "master" })
    {
        const auto value = valueOf (processor, id);
        EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << id << " = " << value;
    }

    EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.3f) << "an unreadable value keeps the parameter";

    // The same for a preset.
    auto amp = makeAmp ("NaN");
    amp->presets.push_back (makePreset ("P", { { "drive", std::nan ("") }, { "bass", 0.2 } }));
    useAmps (processor, { amp });
    setValue (processor, "drive", 0.7f);
    processor.applyCurrentPreset();
    EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.7f);
    EXPECT_FLOAT_EQ (valueOf (processor, "bass"), 0.2f);
}

TEST_F (State, WithoutAmpModelsTheStateStillSavesAndRestores)
{
    useAmps (processor, {});
    processor.getAmpCollection().selectedFactoryIr = 2;
    setValue (processor, "drive", 0.3f);

    const auto xml = stateXml (processor);
    ASSERT_NE (xml, nullptr);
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
    giveAmps (full);
    full.getAmpCollection().amps[0]->currentPreset = 1;
    full.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (full.getAmpCollection().amps[0]->currentPreset, 1);
}

TEST_F (State, ARestoreFromAnotherThreadRefreshesTheEditorOnTheMessageThread)
{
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
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_TRUE (Snapshot (target) == Snapshot (processor));

    // A refresh posted for a processor that is gone never runs.
    {
        TorvoAudioProcessor shortLived;
        std::unique_ptr<juce::AudioProcessorEditor> shortEditor (shortLived.createEditorIfNeeded());
        std::thread other ([&] { shortLived.setStateInformation (block.getData(), (int) block.getSize()); });
        other.join();
        shortLived.editorBeingDeleted (shortEditor.get());
        shortEditor.reset();
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    target.editorBeingDeleted (targetEditor.get());
    processor.editorBeingDeleted (editor.get());
}

TEST (OtherEditionState, RestoresTheSharedParametersOnly)
{
    TorvoAudioProcessor processor;
    giveAmps (processor);
    auto& selection = processor.getAmpCollection();
    selection.selectedFactoryIr = 2;
    selection.cabIrOn = true;

    // Parameters this edition lacks and the other edition's cabinet element are left aside.
    const auto block = wrap (R"(<TorvoV100 AmpNr="1" presetNr="2"><PARAM id="drive" value="0.3"/>
        <PARAM id="depth" value="0.9"/><PARAM id="cabSim_type" value="2"/><CustomCabIr fileName="/gone/cab.wav"/></TorvoV100>)");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (selection.currentAmpIndex.load(), 1);
    EXPECT_FLOAT_EQ (valueOf (processor, "drive"), 0.3f);
    EXPECT_EQ (processor.getValueTreeState().getParameter ("cabSim_type"), nullptr);
    EXPECT_EQ (selection.selectedFactoryIr, 2);
    EXPECT_TRUE (selection.cabIrOn.load());
    EXPECT_TRUE (selection.customIrFilename.isEmpty());

    const auto again = stateXml (processor);
    ASSERT_NE (again, nullptr);
    EXPECT_NE (again->getChildByName ("CabIR"), nullptr);
}
