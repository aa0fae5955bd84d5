#pragma once

#include "AmpSimWrapperBase.h"
#include "TubeAmp.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

// The amp model stage: the tube model at an oversampled rate, its master gain from "master"
// and "drive", and a 200 ms mute with a one-block fade-in after every change of definition.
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
    // here and taken over by the audio thread at the start of its next block.
    void setSoundSettings (std::shared_ptr<SoundSettings> settings) override;

    // False while a new definition waits or the mute after one runs.
    bool isSettled() const override;

    using Multipliers = std::array<float, 5>;

    // int (definitionFactor x k), k = 1 up to 48 kHz, 0.5 up to 96 kHz, 0.25 above.
    static int oversamplingFactorFor (double sampleRate, int definitionFactor) noexcept;
    // Piecewise-linear multiplier through the five points at drive 0, 0.25, 0.5, 0.75 and 1.
    static double masterMultiplierFor (float drive, const Multipliers& multipliers) noexcept;
    // master x multiplier, rounded to single precision.
    static double masterGainFor (float master, float drive, const Multipliers& multipliers) noexcept;

    float hornetDrive = 0.5f;
    float hornetPresence = 0.5f;
    const std::atomic<float>* masterValue = nullptr;
    const std::atomic<float>* driveValue = nullptr;
    // Touched only by the audio thread and by prepareToPlay.
    TubeAmp tubeAmp;
    std::atomic<int> changeState { 2 };
    std::atomic<std::uint32_t> muteStartMs { 0 };

    static constexpr std::uint32_t muteMs = 200;

protected:
    // The clock of the amp-change guard.
    virtual std::uint32_t getMillisecondCounter() const;

private:
    struct Definition;

    std::unique_ptr<Definition> makeDefinition (const SoundSettings& settings, int rate) const;
    void publish (std::unique_ptr<Definition> definition);
    void takePendingDefinition() noexcept;
    void releaseRetiredDefinitions();
    void runChangeGuard (juce::AudioBuffer<float>& buffer) noexcept;

    static constexpr int retiredCapacity = 16;

    std::atomic<Definition*> pending { nullptr };
    juce::AbstractFifo retiredFifo { retiredCapacity };
    std::array<Definition*, retiredCapacity> retired {};
    std::atomic<int> preparedRate { 44100 };
    Multipliers multipliers { 0.0f, 1.0f, 1.0f, 1.0f, 1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpProcessor)
};
