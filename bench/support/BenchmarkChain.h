#pragma once

#include "TorvoAudioProcessor.h"

#include <juce_events/juce_events.h>
#include <memory>

// Shared by the benchmarks: the edition's chain with every pedal and effect on, master above
// 0.5, prepared and settled; and a guitar-like 110 Hz test tone.
namespace BenchmarkChain
{
    inline void setParameter (TorvoAudioProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Prepared for `announced` samples per block (the block size when 0), then run and settled
    // in blocks of `block`.
    inline std::unique_ptr<TorvoAudioProcessor> makeChain (double rate, int block, int announced = 0)
    {
        if (announced <= 0)
            announced = block;

        auto processor = std::make_unique<TorvoAudioProcessor>();
        for (auto* id : { "effects_ng_on", "effects_od_on", "effects_dly_on", "effects_reverb_on" })
            setParameter (*processor, id, 1.0f);
        setParameter (*processor, "master", 0.8f);
        setParameter (*processor, "effects_ng_threshold", 0.2f);

        processor->setRateAndBufferSizeDetails (rate, announced);
        processor->prepareToPlay (rate, announced);

        // Let the impulse responses load and the amp stage fade in: a second at least, then until
        // every stage has settled (no cross-fade left to time), for at most ten seconds of audio.
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const auto second = juce::jmax (1, (int) (rate / block));
        for (int i = 0; i < second || (! processor->haveStagesSettled() && i < 10 * second); ++i)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            if (i % juce::jmax (1, 4096 / block) == 0)   // every 4096 samples or so
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
        return processor;
    }

    inline void fillGuitarLike (float* data, int numSamples, double rate, float level, double& phase)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            data[i] = level * (float) (0.6 * std::sin (phase) + 0.3 * std::sin (2.0 * phase + 0.4) + 0.1 * std::sin (3.0 * phase));
            phase += juce::MathConstants<double>::twoPi * 110.0 / rate;
        }
    }
}
