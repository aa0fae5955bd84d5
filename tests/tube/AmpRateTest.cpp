// The amp model stage sounds the same at every device rate: every amp model of the edition the
// program links, driven by the guitar through its drive gain, at 44100 to 192000 Hz against
// 48000 Hz (the model runs at 176400 or 192000 Hz at each of them).
#include "AmpCollection.h"
#include "AmpProcessor.h"

#include "SignalMeasure.h"
#include "TestParameters.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int blockSize = 256;

    struct Measurement
    {
        double level = 0;
        std::vector<double> bands;
    };

    Measurement measure (const std::shared_ptr<SoundSettings>& definition, double rate, float driveKnob, float masterKnob)
    {
        std::atomic<float> master { masterKnob }, drive { driveKnob };
        AmpProcessor amp (definition);
        amp.setPlayConfigDetails (1, 1, rate, blockSize);
        amp.masterValue = TestParameters::knob (master);
        amp.driveValue = TestParameters::knob (drive);
        amp.prepareToPlay (rate, blockSize);

        const auto& range = definition->maxMin[SoundSettings::driveRange];
        auto signal = SignalMeasure::guitarAt (rate, -6.0f);
        signal.setSize (1, (int) (1.5 * rate), true);
        signal.applyGain (juce::Decibels::decibelsToGain (driveKnob * (range.max - range.min) + range.min, -100.0f));
        juce::MidiBuffer midi;

        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 1, start,
                                            juce::jmin (blockSize, signal.getNumSamples() - start));
            amp.processBlock (block, midi);
        }

        // From 50 ms on, past the filters' start.
        const auto from = (int) (0.05 * rate);
        const auto n = signal.getNumSamples() - from;
        return { SignalMeasure::rmsDecibels (signal, from, n), SignalMeasure::thirdOctaveLevels (signal, from, n, rate) };
    }
}

TEST (AmpRate, EveryAmpModelHasTheSameLevelAndToneAtEveryRate)
{
    AmpCollection collection;
    collection.loadAmps();
    ASSERT_FALSE (collection.amps.empty());

    struct Knobs { float drive, master; };

    for (const auto& definition : collection.amps)
        for (const auto knobs : { Knobs { 0.3f, 0.5f }, Knobs { 0.7f, 0.7f }, Knobs { 1.0f, 1.0f } })
        {
            const auto reference = measure (definition, 48000.0, knobs.drive, knobs.master);
            const auto loudest = *std::max_element (reference.bands.begin(), reference.bands.end());

            for (const auto rate : { 44100.0, 88200.0, 96000.0, 192000.0 })
            {
                SCOPED_TRACE (definition->name + " at " + juce::String (rate) + " Hz, drive " + juce::String (knobs.drive)
                              + ", master " + juce::String (knobs.master));
                const auto result = measure (definition, rate, knobs.drive, knobs.master);
                EXPECT_NEAR (result.level, reference.level, 0.5);

                for (size_t b = 0; b < result.bands.size(); ++b)
                    if (reference.bands[b] > loudest - 30.0)
                        EXPECT_NEAR (result.bands[b], reference.bands[b], 1.0) << SignalMeasure::thirdOctaveCentres()[b] << " Hz";
            }
        }
}

// Prepared, the model starts from the state a silent input leaves it in: a fresh instance or a
// new rate gives no thump of its own, and the guitar sounds from the first sample.
TEST (AmpRate, EveryAmpModelIsSilentForSilenceFromTheFirstSample)
{
    AmpCollection collection;
    collection.loadAmps();
    ASSERT_FALSE (collection.amps.empty());

    for (const auto& definition : collection.amps)
        for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            SCOPED_TRACE (definition->name.toStdString() + " at " + std::to_string ((int) rate) + " Hz");
            std::atomic<float> master { 1.0f }, drive { 1.0f };
            AmpProcessor amp (definition);
            amp.setPlayConfigDetails (1, 1, rate, blockSize);
            amp.masterValue = TestParameters::knob (master);
            amp.driveValue = TestParameters::knob (drive);
            amp.prepareToPlay (rate, blockSize);

            juce::AudioBuffer<float> silence (1, (int) rate);
            silence.clear();
            juce::MidiBuffer midi;

            for (int start = 0; start < silence.getNumSamples(); start += blockSize)
            {
                juce::AudioBuffer<float> block (silence.getArrayOfWritePointers(), 1, start,
                                                juce::jmin (blockSize, silence.getNumSamples() - start));
                amp.processBlock (block, midi);
            }

            EXPECT_LT (silence.getMagnitude (0, 0, silence.getNumSamples()), 1.0e-9f);
        }
}
