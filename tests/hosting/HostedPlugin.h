#pragma once

// What the hosting tests share: where the built bundles are, how a host finds and instantiates
// them, and how it plays a guitar signal through an instance.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace HostedPlugin
{
    extern const juce::String productName;

    struct FormatCase
    {
        const char* name;
        juce::String searchFolder; // where a host would look
        juce::String bypassName;   // the wrapper's own bypass, which the format adds
        bool keepsOrder;           // LV2 hosts see the parameters as properties, sorted by name
    };

    struct LayoutEntry
    {
        const char* name;
        const char* id;
        float defaultValue; // normalised
        float maximum;      // of the plain value
    };

    // The second edition's layout, in host order.
    extern const std::vector<LayoutEntry> kelpinLayout;

    inline void PrintTo (const FormatCase& format, std::ostream* os) { *os << format.name; }

    // The bundles this build made.
    const FormatCase& vst3Case();
    const FormatCase& lv2Case();

    std::unique_ptr<juce::AudioPluginFormat> makeFormat (const juce::String& name);

    void pumpMessages (int milliseconds);

    // Plays the guitar signal through the instance in blocks of varying size (mostly large ones,
    // with runs of tiny ones and the two extremes); calls beforeBlock before each block. Returns
    // the output's peak, or -1 when a sample was not finite.
    float play (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& guitar, int maxBlock,
                juce::Random& random, const std::function<void (int)>& beforeBlock = {});

    // Plays the guitar until the output sounds, for at most 10 s of wall time.
    float playUntilAudible (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& guitar, int maxBlock,
                            juce::Random& random);

    // The first seconds of the plucked-string guitar signal at the rate.
    juce::AudioBuffer<float> guitarSignal (double rate, double seconds);

    std::string formatName (const ::testing::TestParamInfo<FormatCase>& info);

    // A test run once per format: SetUp finds the edition's plug-in in the format's bundle.
    class HostedKelpin : public ::testing::TestWithParam<FormatCase>
    {
    protected:
        void SetUp() override;

        std::unique_ptr<juce::AudioPluginInstance> instantiate (double rate = 48000.0, int block = 512);

        std::unique_ptr<juce::AudioPluginFormat> format;
        juce::PluginDescription description;
    };
}
