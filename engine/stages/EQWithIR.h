#pragma once

#include "models/DryWetDsp.h"
#include "PendingIrLoad.h"
#include "TorvoAudioProcessorBase.h"
#include "../SmoothedReader.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

// One tone band: blends the dry signal with the signal convolved by the band's low response
// (knob below the middle) or high response (from the middle up).
// Output = |2k - 1| x (gain + k x realisticGain) x conv(x) + (1 - |2k - 1|) x x. A knob on
// its way blends sample by sample; a response that takes over from the other starts from silence.
class EQWithIR : public TorvoAudioProcessorBase
{
public:
    // The two wet gains, published together so a block never sees half of a new pair.
    struct Gains
    {
        float gain;
        float realisticGain;
    };

    EQWithIR (std::shared_ptr<SoundSettings> settings, int band);
    ~EQWithIR() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    void reset() override;

    void setSoundSettings (std::shared_ptr<SoundSettings> settings) override;

    Gains getGains() const noexcept { return gains.load(); }

    // Only the convolution on the knob's side runs, so only it can take a new response.
    bool isSettled() const override;
    bool isLoading() const override;

    // Posts the named response for `target`'s convolution: "memory:" names are embedded
    // resources, limited to the definition's eqSampleLimit; other names are file paths, loaded
    // whole. A name that yields nothing readable loads nothing; the convolution is reset after.
    static void loadBandIr (const juce::String& name, const SoundSettings* settings, PendingIrLoad& target);

    // Set by the graph builder before the stage first runs.
    SmoothedReader parameterValue;

private:
    const EqBandSetting* getBandSetting (const SoundSettings& settings) const noexcept;

    DryWetDsp dryWet;
    PartitionedConvolution lowConvolution;
    PartitionedConvolution highConvolution;
    std::atomic<Gains> gains { Gains { 6.5f, 0.0f } };
    const int band;
    std::atomic<bool> prepared { false };

    PendingIrLoad pendingLow { lowConvolution }, pendingHigh { highConvolution };

    // Touched only where the convolutions run (audio thread, preparation).
    int maxBlockSize = 0;
    int sideRunning = -1;   // 0 low, 1 high, -1 none yet
    SmoothedReader gainRamp, realisticGainRamp;   // a new amp model's gains glide

    static_assert (std::atomic<Gains>::is_always_lock_free, "the gains must be lock-free");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQWithIR)
};
