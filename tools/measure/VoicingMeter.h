#pragma once

#include "TestSignals.h"
#include "TorvoAudioProcessor.h"

#include <array>
#include <memory>
#include <vector>

// Drives a real TorvoAudioProcessor offline at 48 kHz and measures what a player hears: levels of a
// plucked-string signal, distortion, tone-knob ranges, DC and the residual after the input stops.
// New amp definitions mute the amp stage for a while of wall-clock time and impulse responses load
// on background threads, so every change is followed by a short real-time wait before measuring.
// Levels are measured through a processor prepared with the preset in place (OfflineSettle), so
// that they come out the same on every run.
class VoicingMeter
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    // Drive settings of the distortion rows.
    static constexpr std::array<float, 3> drives { 0.0f, 0.5f, 1.0f };

    // A tone knob of the tone rows and the frequency its band is measured at.
    struct ToneKnob
    {
        const char* id;
        double hz;
    };

    // The tone knobs of the edition this program links, in signal order.
    static std::vector<ToneKnob> toneKnobs();

    // A hot DI of the level rows: one way of playing at one peak level.
    struct HotDi
    {
        TestSignals::Playing playing;
        float peakDecibels;

        juce::String describe() const;              // e.g. "open chords, -3 dBFS"
    };

    // Every way of playing of TestSignals, each peaking at -6 and at -3 dBFS.
    static std::vector<HotDi> hotDis();

    // A DI through a preset as it stands.
    struct DiLevel
    {
        float peakDecibels = 0;                     // of the output
        float loudness = 0;                         // integrated (ITU-R BS.1770), LUFS
        int clippedSamples = 0;                     // output samples at or over full scale
    };

    struct PresetRow
    {
        juce::String name;
        float peakDecibels = 0, rmsDecibels = 0;    // plucked strings through the preset as it stands
        float dcDecibels = 0;                       // mean of the output over that run
        float residualDecibels = 0;                 // peak 2 to 2.25 s after the input stops, pedals off
        DiLevel humbucker;                          // TestSignals::humbuckerDi
        std::vector<DiLevel> hotDis;                // each of Options::hotDis, in its order
        std::array<float, 3> thdPercent {};         // 1 kHz, the preset with "drive" at each of drives
    };

    struct ModelResult
    {
        juce::String name;
        std::vector<PresetRow> presets;
        std::array<float, 3> defaultThdPercent {};  // every knob at its default, "drive" at each of drives
        // Change in dB at every tone knob's frequency when a knob goes from 0.5 to 0 ([knob][0][f]) and to 1
        // ([knob][1][f]), in the order of toneKnobs().
        std::vector<std::array<std::vector<float>, 2>> toneChange;
        float toneMiddleDeviation = 0;              // largest change with every knob at 0.5 vs. the bands taken out
    };

    struct CabinetRow
    {
        juce::String name;
        float lowCornerHz = 0, highCornerHz = 0;    // -3 dB below the 300 Hz to 3 kHz mean
        float tenKilohertzDecibels = 0;             // level at 10 kHz relative to 1 kHz
        std::vector<float> curve;                   // smoothed level in dB at curveFrequencies()
    };

    struct Options
    {
        bool levels = true, residual = true, presetDistortion = true, defaultDistortion = true, tone = true;
        std::vector<HotDi> hotDis = VoicingMeter::hotDis(); // the hot DIs of PresetRow::hotDis
    };

    VoicingMeter();
    ~VoicingMeter();

    int getNumModels() const;
    juce::String getModelName (int model) const;

    ModelResult measureModel (int model, const Options& options);

    // The edition's cabinets (its factory cabinets, or else the models' own) as the cabinet stage
    // convolves them at 48 kHz.
    std::vector<CabinetRow> measureCabinets();
    static std::vector<double> curveFrequencies();

    // RMS of the level difference of two cabinet curves over 80 Hz to 8 kHz, their mean difference removed.
    static float shapeDifference (const CabinetRow& a, const CabinetRow& b);

    // Renders the input through a preset as it stands (stereo output, input length plus tailSeconds).
    juce::AudioBuffer<float> render (int model, const juce::String& presetName, const juce::AudioBuffer<float>& input,
                                     double tailSeconds);

    // Integrated loudness (ITU-R BS.1770, libebur128) of a buffer at sampleRate, LUFS; -200 for silence.
    static float integratedLoudness (const juce::AudioBuffer<float>& audio);

private:
    class Session;

    // The input through a factory preset in a fresh processor, with half a second of its tail.
    static DiLevel diLevel (int model, int preset, const juce::AudioBuffer<float>& input);

    mutable TorvoAudioProcessor catalogue; // reads the amp list once for names and factory cabinets

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoicingMeter)
};
