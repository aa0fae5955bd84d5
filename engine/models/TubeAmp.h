#pragma once

#include "FirstOrderFilter.h"
#include "HornetAudioProcessor.h"
#include "InputFilter.h"
#include "ToneStack.h"
#include "TubeStage.h"

#include "../dsp/SimdSwitches.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

// The tube model: preamp triode stages with the input filter after the first, master gain,
// presence boost and a push-pull power stage, all at the oversampled rate.
// Prepare as its engine (HornetAudioProcessor), the stages, input filter and values set by the
// owner, then settle to start from rest. Process: run, with masterGain set between blocks.
class TubeAmp : public HornetAudioProcessor
{
public:
    static constexpr int maxPreampStages = 4;

    TubeAmp();
    ~TubeAmp() override;

    void process (double* samples, int frames) override;
    void update() override;

    // Brings every stage to the state a silent input leaves it in, so that silence in gives
    // silence out from the first sample on.
    void settle() noexcept;

    // The push and pull sides' inputs at rest.
    static constexpr double pushBias = -27.01, pullBias = -27.0;

    // Installs a new input filter and hands back the one it replaces (to be released by the caller).
    std::unique_ptr<InputFilter> exchangeInputFilter (std::unique_ptr<InputFilter> newFilter) noexcept;

    std::array<TubeStage, maxPreampStages> preampStages;
    int preampStageCount = 3;
    int rate = 44100;
    std::unique_ptr<InputFilter> inputFilter;
    TubeStage powerStageA;
    TubeStage powerStageB;
    double bass = 0.5, middle = 0.5, treble = 0.5;
    double masterGain = 0.5;
    double presenceHz = 20000.0;
    bool toneStackOn = true;
    ToneStack toneStack;
    FirstOrderFilter presenceFilter;

    // Runs the first two preamp stages and the power sides in one stream of four lanes (where the
    // processor has AVX), else in pairs; both give the same samples.
    bool fourLanes = TorvoSimd::hasAvx;
    // The four lanes compiled for AVX-512 (its 32 registers hold the chain's states; the same
    // operations, no fused multiply-adds) where the processor has it, else for AVX.
    bool fourLanesInAvx512 = TorvoSimd::hasAvx512;

private:
    // The whole block path of a mono block with the anti-alias filters' steps in the chain's loop.
    bool processOversampled (OversampledRun& run) noexcept override;

    // process on count samples, with feed (an OversampledRun, or nothing) run along the chain.
    template <typename Feed>
    void processWith (double* samples, int count, Feed& feed) noexcept;

    // The per-sample chain over count samples with every stage held in locals; filterInput
    // (double&) is the input filter's processing, resolved to its kind once per block.
    template <typename FilterInput, typename Feed>
    void runChain (double* samples, int count, FilterInput&& filterInput, Feed& feed) noexcept;
    template <int Stages, typename FilterInput, typename Feed>
    void runChain (double* samples, int count, FilterInput&& filterInput, Feed& feed) noexcept;
    template <int Stages, typename FilterInput, typename Feed>
    void runChainPairs (double* samples, int count, FilterInput&& filterInput, Feed& feed) noexcept;
    template <int Stages, typename FilterInput, typename Feed>
    void runChainFourLanes (double* samples, int count, FilterInput&& filterInput, Feed& feed) noexcept;
    template <int Stages, typename FilterInput, typename Feed>
    void runChainFourLanesAvx512 (double* samples, int count, FilterInput&& filterInput, Feed& feed) noexcept;
    template <int Stages, bool FourLanes, typename FilterInput, typename Feed>
    void runChainIn (double* samples, int count, FilterInput&& filterInput, Feed& feed) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TubeAmp)
};
