/*
 * Shared helpers for the graph tests: they build mono float WAVs in memory or in a private temp
 * folder, drive a stage with an impulse or silence in fixed blocks, and compare outputs.
 * waitForImpulseOutput ties them together, repeating silence, reset and impulse until a response
 * loaded on another thread shows up. prepareStage gives a stage its mono layout and comes before
 * the others.
 */
#include "GraphTestSupport.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace graphtest
{
    juce::MemoryBlock makeWav (const std::vector<float>& samples, double sampleRate)
    {
        // The writer lives only in this inner scope, so it is destroyed, completing the WAV in
        // block, before block is returned.
        juce::MemoryBlock block;
        {
            juce::WavAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (new juce::MemoryOutputStream (block, false), sampleRate, 1, 32, {}, 0));

            const float* channels[] = { samples.data() };
            writer->writeFromFloatArrays (channels, 1, (int) samples.size());
        }
        return block;
    }

    TempFolder::TempFolder()
        // A name of its own: tests run as parallel processes, and another's folder is deleted
        // when that test ends.
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("torvo-graph-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    TempFolder::~TempFolder()
    {
        folder.deleteRecursively();
    }

    juce::File TempFolder::writeWav (const juce::String& name, const std::vector<float>& samples, double sampleRate) const
    {
        const auto file = folder.getChildFile (name);
        const auto data = makeWav (samples, sampleRate);
        file.replaceWithData (data.getData(), data.getSize());
        return file;
    }

    // Sums the squares in double, then scales by 0.125 / sqrt(energy). For 0.6, 0.3, -0.2, 0.1 the
    // energy is 0.5 and the factor 0.1768, so 0.6 becomes 0.1061.
    std::vector<float> normalised (const std::vector<float>& response)
    {
        double energy = 0.0;

        for (auto sample : response)
            energy += (double) sample * sample;

        std::vector<float> result (response);
        const auto factor = (float) (0.125 / std::sqrt (energy));

        for (auto& sample : result)
            sample *= factor;

        return result;
    }

    std::vector<float> impulseOutput (juce::AudioProcessor& stage, int blockSize, int length)
    {
        std::vector<float> output;
        juce::AudioBuffer<float> buffer (1, blockSize);
        juce::MidiBuffer midi;

        // Cleared every block, so only sample 0 of the first block is nonzero. The last block is
        // trimmed to length: length 5600 in 64-sample blocks keeps 32 samples of the 88th.
        for (int start = 0; start < length; start += blockSize)
        {
            buffer.clear();

            if (start == 0)
                buffer.setSample (0, 0, 1.0f);

            stage.processBlock (buffer, midi);

            for (int i = 0; i < blockSize && start + i < length; ++i)
                output.push_back (buffer.getSample (0, i));
        }

        return output;
    }

    void runSilence (juce::AudioProcessor& stage, int blockSize, int numBlocks)
    {
        juce::AudioBuffer<float> buffer (1, blockSize);
        juce::MidiBuffer midi;

        for (int i = 0; i < numBlocks; ++i)
        {
            buffer.clear();
            stage.processBlock (buffer, midi);
        }
    }

    void settle (juce::AudioProcessor& stage, int blockSize)
    {
        // Ten rounds of four silent blocks with 10 ms sleeps give background work at least 100 ms
        // to land.
        for (int i = 0; i < 10; ++i)
        {
            runSilence (stage, blockSize, 4);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    float maxDifference (const std::vector<float>& actual, const std::vector<float>& expected)
    {
        // An output shorter than expected fails any tolerance; samples past the end of expected
        // are ignored.
        if (actual.size() < expected.size())
            return std::numeric_limits<float>::infinity();

        float result = 0.0f;

        for (size_t i = 0; i < expected.size(); ++i)
            result = std::max (result, std::abs (actual[i] - expected[i]));

        return result;
    }

    bool waitForImpulseOutput (juce::AudioProcessor& stage, int blockSize, const std::vector<float>& expected, float tolerance)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

        while (std::chrono::steady_clock::now() < deadline)
        {
            // A silent block lets the stage take a pending response. The reset then clears the
            // previous attempt's tail before the impulse is fed.
            runSilence (stage, blockSize, 1);
            stage.reset();

            if (maxDifference (impulseOutput (stage, blockSize, (int) expected.size()), expected) <= tolerance)
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        return false;
    }

    void prepareStage (juce::AudioProcessor& stage, double sampleRate, int blockSize)
    {
        // Buses are set to one in and one out before prepareToPlay, so the stage prepares for that
        // layout.
        stage.setPlayConfigDetails (1, 1, sampleRate, blockSize);
        stage.enableAllBuses();
        stage.prepareToPlay (sampleRate, blockSize);
    }
}
