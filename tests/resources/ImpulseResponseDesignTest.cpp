#include "EmbeddedTestData.h"
#include "ImpulseAnalysis.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <utility>

using namespace EmbeddedTestData;

// What the responses are for, measured the way the convolution stages hear them at 48 kHz.
namespace
{
    constexpr double rate = 48000.0;

    juce::AudioBuffer<float> convolved (const juce::String& name)
    {
        auto wav = readWav (find (name.startsWith ("memory:") ? name.substring (7) : name));
        return ImpulseAnalysis::asConvolved (wav.samples, wav.sampleRate, rate);
    }

    double decibelsAt (const juce::AudioBuffer<float>& response, double hz, double gain = 1.0)
    {
        return juce::Decibels::gainToDecibels (gain * ImpulseAnalysis::magnitudeAt (response, rate, hz), -200.0);
    }

    juce::XmlElement* child (juce::XmlElement* e, const char* name)
    {
        return e != nullptr ? e->getChildByName (name) : nullptr;
    }
}

TEST (ImpulseResponseDesign, ToneBandsCutAndBoostTheirBandAndLeaveTheRestLevel)
{
    const auto points = ImpulseAnalysis::logFrequencies (40.0, 12000.0, 6);

    for (const auto& fileName : ampListFileNames())
    {
        auto xml = definition (fileName);
        auto* eq = child (child (xml.get(), "InternalAmpSettings"), "EQSettings");
        ASSERT_NE (eq, nullptr) << fileName;
        std::vector<double> centres;

        for (auto* band : eq->getChildIterator())
        {
            SCOPED_TRACE ((fileName + " " + band->getTagName()).toStdString());
            const auto gain = band->getDoubleAttribute ("gain");
            const auto realisticGain = band->getDoubleAttribute ("realisticGain");
            const auto low = convolved (band->getStringAttribute ("lowIrFileName"));
            const auto high = convolved (band->getStringAttribute ("highIrFileName"));

            // Knob 0 plays the low response with the wet gain `gain`, knob 1 the high one
            // with `gain` + `realisticGain`: both must leave most of the spectrum at 0 dB.
            std::vector<double> lowCurve, highCurve;

            for (auto hz : points)
            {
                lowCurve.push_back (decibelsAt (low, hz, gain));
                highCurve.push_back (decibelsAt (high, hz, gain + realisticGain));
            }

            // Out of the band the cut and the boost agree; there both must sit at 0 dB.
            int levelPoints = 0;

            for (size_t i = 0; i < points.size(); ++i)
            {
                if (std::abs (lowCurve[i] - highCurve[i]) < 0.3)
                {
                    ++levelPoints;
                    EXPECT_NEAR (lowCurve[i], 0.0, 0.5) << points[i] << " Hz";
                    EXPECT_NEAR (highCurve[i], 0.0, 0.5) << points[i] << " Hz";
                }
            }

            EXPECT_GE (levelPoints, 6) << "the band covers nearly the whole spectrum";

            const auto deepest = std::min_element (lowCurve.begin(), lowCurve.end());
            const auto highest = std::max_element (highCurve.begin(), highCurve.end());
            EXPECT_LT (*deepest, -6.0) << "knob 0 cuts the band";
            EXPECT_GT (*highest, 6.0) << "knob 1 boosts the band";

            // Cut and boost act on the same band.
            const auto centre = points[(size_t) (deepest - lowCurve.begin())];
            EXPECT_NEAR (std::log2 (points[(size_t) (highest - highCurve.begin())] / centre), 0.0, 0.5);
            centres.push_back (centre);

            // Halfway to either end (mix 0.5 with the dry signal) the rest stays nearly level, up to
            // where resampling to 48 kHz starts to shift the phase of every response. The wet gain
            // moves linearly with the knob, so it is exact only at the ends.
            for (size_t i = 0; i < points.size() && points[i] < 6000.0; ++i)
            {
                if (std::abs (lowCurve[i]) < 0.1 && std::abs (highCurve[i]) < 0.1)
                {
                    for (const auto& [response, k] : { std::pair (&low, 0.25), std::pair (&high, 0.75) })
                    {
                        const auto wet = (gain + k * realisticGain) * ImpulseAnalysis::responseAt (*response, rate, points[i]);
                        EXPECT_NEAR (juce::Decibels::gainToDecibels (std::abs (0.5 * wet + 0.5)), 0.0, 1.0)
                            << "knob " << k << " at " << points[i] << " Hz";
                    }
                }
            }
        }

        // Each band acts on its own frequencies, rising in the edition's order (bass to presence,
        // with depth below bass in the second edition).
        const auto& order = expectedEdition().bandsFromLowToHigh;
        ASSERT_EQ (centres.size(), order.size()) << fileName;

        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_GT (centres[(size_t) order[i]], centres[(size_t) order[i - 1]])
                << fileName << ": band " << order[i] << " against band " << order[i - 1];
    }
}

TEST (ImpulseResponseDesign, AmpResponsesKeepTheLevelAtOneKilohertz)
{
    for (const auto& fileName : ampListFileNames())
    {
        auto xml = definition (fileName);
        auto* setting = child (child (child (child (xml.get(), "InternalAmpSettings"), "IRSettings"), "AmpIr"), "IRSetting");
        ASSERT_NE (setting, nullptr) << fileName;
        const auto response = convolved (setting->getStringAttribute ("irFileName"));
        const auto level = ImpulseAnalysis::bandDecibels (response, rate, 700.0, 1400.0)
                         + juce::Decibels::gainToDecibels (1.0 + setting->getDoubleAttribute ("gain"));
        EXPECT_NEAR (level, 0.0, 1.0) << fileName;
    }
}

TEST (ImpulseResponseDesign, CabinetsSoundLikeGuitarSpeakers)
{
    std::vector<double> levels;
    const auto cabinets = expectedEdition().cabinetResponses();
    ASSERT_FALSE (cabinets.isEmpty());

    for (const auto& cabinet : cabinets)
    {
        SCOPED_TRACE (cabinet.toStdString());
        const auto wav = readWav (find (cabinet));
        ASSERT_TRUE (wav.valid);
        const auto nativeRate = wav.sampleRate;
        auto level = [&] (double hz) { return ImpulseAnalysis::bandDecibels (wav.samples, nativeRate, hz / 1.06, hz * 1.06); };

        const auto reference = ImpulseAnalysis::bandDecibels (wav.samples, nativeRate, 400.0, 2500.0);
        double lowCorner = 300.0, highCorner = 2500.0;

        while (lowCorner > 20.0 && level (lowCorner) > reference - 3.0)
            lowCorner /= 1.03;

        while (highCorner < 20000.0 && level (highCorner) > reference - 3.0)
            highCorner *= 1.03;

        EXPECT_GE (lowCorner, 60.0);
        EXPECT_LE (lowCorner, 150.0);
        EXPECT_GE (highCorner, 3500.0);
        EXPECT_LE (highCorner, 7000.0);
        EXPECT_LT (level (10000.0), level (1000.0) - 20.0);
        EXPECT_LT (level (40.0), reference - 12.0) << "no sub-bass below the speaker's range";

        levels.push_back (ImpulseAnalysis::bandDecibels (ImpulseAnalysis::asConvolved (wav.samples, nativeRate, rate),
                                                         rate, 400.0, 2500.0));
    }

    // Switching cabinets must not jump in level: the stage gain is one value per amp model.
    ASSERT_FALSE (levels.empty());
    const auto [quietest, loudest] = std::minmax_element (levels.begin(), levels.end());
    EXPECT_LT (*loudest - *quietest, 4.0);
}

TEST (ImpulseResponseDesign, DelayColourIsBandLimited)
{
    const auto wav = readWav (find ("torvo_delay_lofi_ir_10ms.wav"));
    ASSERT_TRUE (wav.valid);
    auto level = [&] (double hz) { return ImpulseAnalysis::bandDecibels (wav.samples, wav.sampleRate, hz / 1.1, hz * 1.1); };
    EXPECT_LT (level (8000.0), level (1000.0) - 20.0);
    EXPECT_LT (level (60.0), level (1000.0) - 15.0);
}
