// Whatever values a host sets: a parameter that is not a number or infinite while audio runs.
#include "Edition.h"
#include "TorvoAudioProcessor.h"

#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    // The guitar in a loop, block by block.
    struct Player
    {
        explicit Player (TorvoAudioProcessor& p) : processor (p)
        {
            guitar.setSize (1, (int) rate, true);   // the first chord
        }

        // Plays n blocks; false as soon as one holds a sample that is not finite. `level` gets the
        // RMS in dB of the last block.
        bool play (int n, double* level = nullptr)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;

            for (int b = 0; b < n; ++b)
            {
                for (int i = 0; i < blockSize; ++i, position = (position + 1) % guitar.getNumSamples())
                    buffer.setSample (0, i, guitar.getSample (0, position));

                buffer.copyFrom (1, 0, buffer, 0, 0, blockSize);
                processor.processBlock (buffer, midi);

                if (! SignalMeasure::allFinite (buffer))
                    return false;

                if (level != nullptr)
                    *level = SignalMeasure::rmsDecibels (buffer, 0, blockSize);
            }

            return true;
        }

        TorvoAudioProcessor& processor;
        juce::AudioBuffer<float> guitar = SignalMeasure::guitarAt (rate);
        int position = 0;
    };
}

TEST (HostParameter, AValueThatIsNotFiniteNeverReachesTheOutputAndTheSoundComesBack)
{
    TorvoAudioProcessor processor;
    auto& state = processor.getValueTreeState();

    // Every pedal and effect in the path.
    for (auto* id : { "effects_ng_on", "effects_od_on", "effects_dly_on", "effects_reverb_on" })
        state.getParameter (id)->setValueNotifyingHost (1.0f);

    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    Player player (processor);

    // The guitar plays, every stage settled.
    for (int i = 0; i < 4000 && (i < 20 || ! processor.haveStagesSettled()); ++i)
        ASSERT_TRUE (player.play (1));

    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() };

    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->getParameterID();
        const auto sane = parameter->getValue();

        for (auto value : bad)
        {
            SCOPED_TRACE (id + " = " + juce::String (value));

            // As the plug-in wrappers set a host's value: to the parameter, then its listeners.
            parameter->setValue (value);
            parameter->sendValueChangedMessageToListeners (value);
            EXPECT_TRUE (player.play (1)) << "the first block";
            EXPECT_TRUE (player.play (20)) << "while the value stays";

            parameter->setValue (sane);
            parameter->sendValueChangedMessageToListeners (sane);
            double level = -200.0;
            EXPECT_TRUE (player.play (20, &level));
            EXPECT_GT (level, -60.0) << "silent once the value is sane again";
        }
    }
}

TEST (HostParameter, AStateSavedWhileAValueIsNotFiniteHoldsFiniteValues)
{
    // Not a number gives the default, an infinity the range's end: in the saved state and in a
    // processor that reads it back.
    const struct { float value; const char* name; } cases[] {
        { std::numeric_limits<float>::quiet_NaN(), "not a number" },
        { std::numeric_limits<float>::infinity(), "infinity" },
        { -std::numeric_limits<float>::infinity(), "minus infinity" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TorvoAudioProcessor processor;
        auto& parameters = processor.getValueTreeState();

        // As the plug-in wrappers set a host's value: to the parameter, then its listeners.
        for (auto* parameter : processor.getParameters())
        {
            parameter->setValue (c.value);
            parameter->sendValueChangedMessageToListeners (c.value);
        }

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);

        TorvoAudioProcessor restored;
        restored.setStateInformation (saved.getData(), (int) saved.getSize());

        for (auto* parameter : processor.getParameters())
        {
            const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->getParameterID();
            SCOPED_TRACE (id);
            const auto& range = parameters.getParameter (id)->getNormalisableRange();
            const auto expected = std::isnan (c.value) ? range.convertFrom0to1 (parameter->getDefaultValue())
                                                       : (c.value > 0.0f ? range.end : range.start);

            const auto* entry = xml->getChildByAttribute ("id", id);
            ASSERT_NE (entry, nullptr);
            const auto text = entry->getStringAttribute ("value");
            EXPECT_FLOAT_EQ ((float) std::strtod (text.toRawUTF8(), nullptr), expected) << text;
            EXPECT_FLOAT_EQ (restored.getValueTreeState().getRawParameterValue (id)->load(), expected);
        }
    }
}

// The engine reads each parameter with that parameter's own default and range: what is not a
// number reads as the default, anything else is held to the range.
TEST (HostParameter, EachIsReadWithItsOwnDefaultAndRange)
{
    TorvoAudioProcessor processor;
    auto& tree = processor.getValueTreeState();
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    for (const auto& row : getEdition().getParameterTable().getRows())
    {
        SCOPED_TRACE (row.id);
        auto* parameter = tree.getParameter (row.id);
        auto* raw = tree.getRawParameterValue (row.id);
        ASSERT_NE (parameter, nullptr);
        const auto& range = parameter->getNormalisableRange();
        const auto middle = (range.start + range.end) / 2.0f;

        const std::pair<float, float> cases[] {
            { std::numeric_limits<float>::quiet_NaN(), range.convertFrom0to1 (parameter->getDefaultValue()) },
            { infinity, range.end }, { -infinity, range.start }, { range.end + 1.0f, range.end },
            { range.start - 1.0f, range.start }, { middle, middle },
        };

        for (const auto& [stored, read] : cases)
        {
            raw->store (stored);
            EXPECT_EQ (processor.getParameterReader (row.slot).read(), read) << stored;
        }
    }
}
