/*
 * Maps a 0 to 1 knob reading onto a dB range chosen per amp model by kind, then scales every
 * channel: per sample while the dB value glides, with one vector multiply per channel once it
 * rests. The range is replaced atomically by setSoundSettings and read once per block on the audio
 * thread.
 */
#include "GainProcessor.h"


GainProcessor::GainProcessor (std::shared_ptr<SoundSettings> settings, int kindToUse)
    : TorvoAudioProcessorBase (std::move (settings)),
      kind (kindToUse)
{
    // Unity with no ramp of its own, so dspGain never smooths and the jassert in processBlock
    // holds.
    dspGain.setGainLinear (1.0f);
    dspGain.setRampDurationSeconds (0.0);
}

GainProcessor::~GainProcessor() = default;

const juce::String GainProcessor::getName() const
{
    return "Input Gain";
}

void GainProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    dspGain.prepare ({ sampleRate, (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock), 1 });
    const auto current = range.load();
    // The ramp starts at the knob's current dB, so the first block does not glide; with the
    // default range a reading of 0.75 gives -24 + 0.75 * 48 = 12 dB.
    parameterValue.prepare (sampleRate, parameterValue.read() * (current.maxDb - current.minDb) + current.minDb);
}

void GainProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! parameterValue.hasParameter())
        return;

    // The dB value moves, so that a new range (another amp model) glides as a knob does.
    const auto current = range.load (std::memory_order_acquire);
    const float dB = parameterValue.read() * (current.maxDb - current.minDb) + current.minDb;
    parameterValue.beginBlock (dB);

    if (parameterValue.isRamping())
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto gain = juce::Decibels::decibelsToGain (parameterValue.next());

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.getWritePointer (channel)[i] *= gain;
        }

        // Leaves dspGain at the gain the ramp has reached, the one of the block's last sample.
        dspGain.setGainLinear (juce::Decibels::decibelsToGain (parameterValue.getCurrent()));
        return;
    }

    dspGain.setGainLinear (steadyGain.toGain (dB, -100.0f));

    // Without a ramp the gain is one factor for the whole block: a vector multiply per channel.
    jassert (! dspGain.isSmoothing());
    const auto gain = dspGain.getGainLinear();

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel), gain, buffer.getNumSamples());
}

void GainProcessor::reset()
{
    dspGain.reset();
}

void GainProcessor::setSoundSettings (std::shared_ptr<SoundSettings> settings)
{
    TorvoAudioProcessorBase::setSoundSettings (settings);

    // Without an amp model the stage keeps its range.
    if (settings == nullptr || kind < 0 || (size_t) kind >= settings->maxMin.size())
        return;

    // The index is kind itself, checked above against the size of maxMin.
    const auto& pair = settings->maxMin[(size_t) kind];
    range.store ({ pair.min, pair.max }, std::memory_order_release);
}
