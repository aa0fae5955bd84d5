#pragma once

#include "AmpSimWrapperBase.h"
#include "models/Ts9.h"
#include "../SmoothedReader.h"

#include <array>

// The overdrive pedal: turns its drive, tone and level knobs into the settings of the overdrive model.
// Tone and level glide; a new drive is not swept (drives between two settings can sound brighter
// than either): a second model, started from the running one's state, takes it and the two
// cross-fade over the usual ramp. A drive that stays put runs one model as before.
class EffectsODProcessor : public AmpSimWrapperBase
{
public:
    explicit EffectsODProcessor (std::shared_ptr<SoundSettings> settings);
    ~EffectsODProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AmpSimWrapperBase::processBlock;
    void reset() override;

    void setSoundSettings (std::shared_ptr<SoundSettings> settings) override;

    // The model that runs (a new drive's model takes its settings when the cross-fade starts).
    const ts9& getModel() const noexcept { return models[(size_t) active]; }
    ts9& getModel() noexcept             { return models[(size_t) active]; }

    // Read "effects_od_drive", "effects_od_tone" and "effects_od_level"; set by the pedal-graph builder
    // (the drive is read plainly, its change cross-fades).
    SmoothedReader driveValue;
    SmoothedReader toneValue;
    SmoothedReader levelValue;

private:
    // A model's settings for the knobs (the drive as its fourth power).
    static void setKnobs (ts9& model, double drive4, float tone, float level) noexcept;

    // Starts the cross-fade to the newest drive when it differs from the one that runs.
    void startDriveFade() noexcept;
    void runPiece (double* samples, int count, float tone, float level) noexcept;

    std::array<ts9, 2> models;
    int active = 0;                 // the model that runs; the other fades in while `fading`
    double runningDrive = 0.0;      // fourth powers: the active model's, the one it fades to, the newest
    double fadingDrive = 0.0;
    double wantedDrive = 0.0;
    bool fading = false;
    SmoothedReader fade;            // the share of the model fading in

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsODProcessor)
};
