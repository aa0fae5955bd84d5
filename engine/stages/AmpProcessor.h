#pragma once

#include "AmpSimWrapperBase.h"
#include "models/TubeAmp.h"
#include "../SmoothedReader.h"

#include <array>
#include <atomic>
#include <memory>

// The amp model stage: the tube model at an oversampled rate, its master gain from "master"
// and "drive" (moved sample by sample while a knob is on its way), and, when the definition
// changes the sound while audio runs, a fade-out of the old sound over one prepared block, 200 ms
// of silence (counted in samples at the processing rate) and a fade-in over one prepared block.
class AmpProcessor : public AmpSimWrapperBase
{
public:
    explicit AmpProcessor (std::shared_ptr<SoundSettings> settings);
    ~AmpProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    void reset() override;

    // Callable on the message thread while audio runs: the definition's values are prepared
    // here and taken over by the audio thread at the start of its next block. One that changes
    // nothing the model uses is dropped there; one that does starts the mute. Preparation
    // applies the definition it holds directly, from rest, without a mute.
    void setSoundSettings (std::shared_ptr<SoundSettings> settings) override;

    // False while a new definition waits, or the fade-out or the mute after one runs.
    bool isSettled() const override;

    // Samples of silence after a change at the prepared rate, and of the fade-out before it and
    // the fade-in after it.
    int getMuteSamples() const noexcept { return muteSamples; }
    int getFadeSamples() const noexcept { return fadeSamples; }

    using Multipliers = std::array<float, 5>;

    // int (definitionFactor x k), k = 1 up to 48 kHz, 0.5 up to 96 kHz, 0.25 above.
    static int oversamplingFactorFor (double sampleRate, int definitionFactor) noexcept;
    // Piecewise-linear multiplier through the five points at drive 0, 0.25, 0.5, 0.75 and 1.
    static double masterMultiplierFor (float drive, const Multipliers& multipliers) noexcept;
    // master x multiplier, rounded to single precision.
    static double masterGainFor (float master, float drive, const Multipliers& multipliers) noexcept;

    float hornetDrive = 0.5f;
    float hornetPresence = 0.5f;
    SmoothedReader masterValue;
    SmoothedReader driveValue;
    // Touched only by the audio thread and by prepareToPlay.
    TubeAmp tubeAmp;
    // Amp-change guard: 0 idle, 1 a changed definition taken while playing, 2 muting or fading in,
    // 3 the old sound fading out before a changed definition is taken.
    std::atomic<int> changeState { 0 };

    static constexpr int muteMs = 200;

private:
    struct Definition;

    // What the model takes from a definition, at the rate its coefficients are made for: two
    // definitions with equal voicings sound the same.
    struct Voicing
    {
        int inputType = 0;
        int preampCount = 0;
        std::array<TubeSetting, TubeAmp::maxPreampStages> preamp {};
        TubeSetting power {};
        float hornetDrive = 0.5f, hornetPresence = 0.5f;
        Multipliers multipliers {};
        int rate = 0;

        bool operator== (const Voicing& other) const noexcept;
        bool operator!= (const Voicing& other) const noexcept { return ! (*this == other); }
    };

    std::unique_ptr<Definition> makeDefinition (const SoundSettings& settings, int rate) const;
    void publish (std::unique_ptr<Definition> definition);
    // Puts the definition's values into the tube model; the input filter it replaces goes back into it.
    void apply (Definition& definition) noexcept;
    void takePendingDefinition() noexcept;
    void releaseRetiredDefinitions();
    void runChangeGuard (juce::AudioBuffer<float>& buffer) noexcept;
    // Puts the definition in place and hands it back for release.
    void applyAndRetire (Definition* definition) noexcept;
    // Runs the tube model over the block with the master gain the knobs give.
    void runTubeAmp (juce::AudioBuffer<float>& buffer) noexcept;

    static constexpr int retiredCapacity = 16;

    std::atomic<Definition*> pending { nullptr };
    juce::AbstractFifo retiredFifo { retiredCapacity };
    std::array<Definition*, retiredCapacity> retired {};
    std::atomic<int> preparedRate { 44100 };
    Multipliers multipliers { 0.0f, 1.0f, 1.0f, 1.0f, 1.0f };

    // Audio thread and preparation only.
    Voicing appliedVoicing;
    int muteSamples = 44100 * muteMs / 1000;
    int fadeSamples = 512;
    int muteSamplesLeft = 0;
    int fadeSamplesDone = 0;
    float fadeGain = 0.0f;
    Definition* waiting = nullptr;   // taken, to be applied once the old sound has faded out

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpProcessor)
};
