/*
 * Implements a feedback delay on channel 0 of a block. Each chunk's input is convolved with an
 * impulse response, raised by +4 dB and written over the line at writePosition. The signal from
 * time seconds back is then read, convolved again, scaled by the ramped feedback, added at the
 * same position, and finally added to the block by mix. A jump of the read position resets both
 * convolutions and cross-fades the old read position into the new one over the block. prepare must
 * run first: it sizes a line of one second plus one block, loads the response and measures the
 * pass gain that getTail uses to bound the echoes.
 */
#include "LofiDelay.h"

#include "../EmbeddedResources.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
    // +4 dB on every write into the line.
    const float writeGain = std::pow (10.0f, 0.2f);

    // The embedded response's bytes.
    ImpulseResponseLoader::Response readEmbeddedResponse()
    {
        // A negative stored size is clamped to 0 before the cast to size_t, which would otherwise
        // wrap to a huge count.
        return ImpulseResponseLoader::read (BinaryData::torvo_delay_lofi_ir_10ms_wav,
                                            (size_t) juce::jmax (0, BinaryDataSizes::torvo_delay_lofi_ir_10ms_wavSize), 0);
    }

    // The largest magnitude of a short response's spectrum: sampled eight times finer than the
    // response is long, the peak between bins from a parabola through the largest and its neighbours.
    float spectrumPeak (const juce::AudioBuffer<float>& samples)
    {
        const auto length = samples.getNumSamples();
        // For a 480-sample response ceil(log2) is 9, so the order is 12: a 4096-point FFT, eight
        // times the next power of two above the length.
        const auto order = juce::jmax (4, (int) std::ceil (std::log2 (juce::jmax (1, length)))) + 3;
        juce::dsp::FFT fft (order);
        // JUCE's frequency-only transform needs twice the FFT size; everything past the response
        // stays zero, and that zero padding gives the finer sampling.
        std::vector<float> work ((size_t) fft.getSize() * 2, 0.0f);
        std::copy (samples.getReadPointer (0), samples.getReadPointer (0) + length, work.begin());
        fft.performFrequencyOnlyForwardTransform (work.data());

        // For a real input only bins 0 to size / 2 carry distinct magnitudes.
        const auto bins = fft.getSize() / 2 + 1;
        const auto peak = (int) (std::max_element (work.begin(), work.begin() + bins) - work.begin());
        const auto centre = work[(size_t) peak];

        // A peak at either edge has no neighbour on one side, so it is returned unrefined.
        if (peak == 0 || peak + 1 >= bins)
            return centre;

        const auto below = work[(size_t) peak - 1], above = work[(size_t) peak + 1];
        // Negative curvature means a true maximum, and the parabola's vertex is centre - (below -
        // above)^2 / (8 curvature). Example: below 0.8, centre 1, above 0.9 give curvature -0.3
        // and a peak of about 1.004.
        const auto curvature = below - 2.0f * centre + above;
        return curvature < 0.0f ? centre - 0.125f * (below - above) * (below - above) / curvature : centre;
    }
}

LofiDelay::LofiDelay()
{
    // Until prepare, getTail uses the embedded response measured at the loader's reference rate.
    measurePass (readEmbeddedResponse(), ImpulseResponseLoader::referenceRate);
}

void LofiDelay::measurePass (const ImpulseResponseLoader::Response& response, double rate)
{
    // An invalid response leaves passGain and responseSeconds at their previous values.
    if (! response.isValid())
        return;

    const auto samples = ImpulseResponseLoader::prepareForRate (response, rate);
    // A spectrum peak of 0.5 gives a pass gain of about 0.79.
    passGain = writeGain * spectrumPeak (samples);
    // The response's length at this rate, added to each round of the bound in getTail.
    responseSeconds = samples.getNumSamples() / rate;
}

LofiDelay::Tail LofiDelay::getTail (float time, float feedback, float mix, float level) const noexcept
{
    const auto pass = (double) passGain.load();
    const auto first = (double) mix * pass;

    // Each feedback pass is coloured again; at time 0 the next write into the line covers it.
    const auto loop = time > 0.0f ? (double) feedback * pass : 0.0;

    // At loop 1 or more each round is at least as loud as the last, so the echoes never die away.
    if (loop >= 1.0)
        return { std::numeric_limits<double>::infinity(), std::numeric_limits<float>::infinity() };

    // A long signal at a frequency the loop passes in phase builds the echoes up to their sum.
    const auto sum = first / (1.0 - loop);
    // Example: mix 0.5, pass 1.2 and feedback 0.5 with time above 0 give first 0.6, loop 0.6, sum
    // 1.5 and peak 2.5.
    const auto peak = (float) (1.0 + sum);

    // With nothing passed, or echoes whose sum stays below level, nothing remains at level once
    // the signal ends.
    if (first <= 0.0 || sum < (double) level)
        return { 0.0, peak };

    // From the k-th time round after the signal ends (k from 1) what is left is at most
    // sum * loop^(k - 1); it ends k times the time and the response's length after the signal.
    const auto rounds = loop > 0.0 ? 1.0 + std::floor (std::log ((double) level / sum) / std::log (loop)) : 1.0;
    return { rounds * ((double) time + responseSeconds.load()), peak };
}

void LofiDelay::setImpulseResponse (const void* fileData, size_t numBytes)
{
    // Clearing the bytes makes the next prepare read the embedded response; otherwise the bytes
    // are copied now and read at the next prepare.
    if (fileData == nullptr || numBytes == 0)
        customImpulseResponse.reset();
    else
        customImpulseResponse.replaceAll (fileData, numBytes);
}

void LofiDelay::prepare (double newSampleRate, int blockSize)
{
    // A rate of 1 Hz or less, a NaN rate or a non-positive block size returns before any state
    // changes.
    if (! (newSampleRate > 1.0) || blockSize <= 0)
        return;

    sampleRate = newSampleRate;
    // Only channel 0 is written and read.
    writeChannels = readChannels = 1;
    preparedBlockSize = blockSize;
    mixValue.prepare (newSampleRate);

    // One second plus one block: 48000 Hz and 512 frames give 48512 samples. Even at the
    // one-second delay, the read span starts a full block past the write span, so the two never
    // overlap.
    delayBuffer.setSize (1, (int) (newSampleRate + 0.5) + blockSize);
    delayBuffer.clear();
    blockBuffer.setSize (1, blockSize);
    blockBuffer.clear();
    scratchBuffer.setSize (1, blockSize);
    scratchBuffer.clear();

    // A missing or unreadable response leaves the previous one.
    const auto response = customImpulseResponse.isEmpty()
                              ? readEmbeddedResponse()
                              : ImpulseResponseLoader::read (customImpulseResponse.getData(), customImpulseResponse.getSize(), 0);
    // Measures the pass gain at the prepared rate, so getTail matches what plays.
    measurePass (response, newSampleRate);

    for (auto* convolution : { &inputConvolution, &feedbackConvolution })
    {
        // Set before prepare so that the response is in place for the very first block.
        convolution->setImpulseResponse (response);
        convolution->prepare (newSampleRate, blockSize);
        // Clears any state left from the previous rate or response.
        convolution->reset();
    }

    // A shorter line (a lower rate) would leave the write position outside it.
    if (writePosition < 0 || writePosition >= delayBuffer.getNumSamples())
        writePosition = 0;

    // -1 means no previous read, so the first block fades in from silence instead of cross-fading.
    expectedReadPosition = -1;
    fadeOutPosition = -1;
    // The line was just cleared, so stop() has nothing to do until process runs.
    cleared = true;
}

void LofiDelay::process (juce::AudioBuffer<float>& block)
{
    // Nothing to do before a successful prepare.
    if (delayBuffer.getNumSamples() == 0 || preparedBlockSize <= 0 || block.getNumChannels() < 1)
        return;

    cleared = false;

    // Clamped to the one second the line can hold.
    const auto time = juce::jlimit (0.0f, 1.0f, timeValue.read());
    const auto feedback = feedbackValue.read();
    mixValue.beginBlock();
    const auto mix = mixValue.getTarget();

    // Blocks longer than the prepared size run in pieces, with every ramp spanning the whole block.
    const auto numSamples = block.getNumSamples();

    for (int start = 0; start < numSamples; start += preparedBlockSize)
        processChunk (block, start, juce::jmin (preparedBlockSize, numSamples - start), numSamples, time, feedback, mix);

    // The start of the next block's feedback ramp.
    lastFeedback = feedback;
}

void LofiDelay::processChunk (juce::AudioBuffer<float>& block, int start, int numSamples, int blockLength,
                              float time, float feedback, float mix)
{
    const auto lineLength = delayBuffer.getNumSamples();
    const auto first = start == 0;
    const auto last = start + numSamples == blockLength;
    // Fractions of the whole block give each piece its share of every ramp: a 1024-sample block in
    // 512-sample pieces ramps 0 to 0.5, then 0.5 to 1. The last piece ends at exactly 1.
    const auto startFraction = (float) start / (float) blockLength;
    const auto endFraction = last ? 1.0f : (float) (start + numSamples) / (float) blockLength;

    // Resizes within the allocated space (avoidReallocating), so pieces up to the prepared size
    // take no memory on the audio thread.
    blockBuffer.setSize (1, numSamples, false, false, true);
    blockBuffer.copyFrom (0, 0, block, 0, start, numSamples);

    // The input replaces what the line held one full turn ago, at gain 1.
    for (int c = 0; c < delayBuffer.getNumChannels(); ++c)
        writeBlock (blockBuffer, c, c, writePosition, true, 1.0f, 1.0f);

    const auto timeMs = time * 1000.0f;
    // Example: 0.5 s at 48000 Hz from write position 100 gives -23900, which becomes 24612 in a
    // 48512-sample line. Because the offset never exceeds one second, a single wrap suffices.
    auto readPosition = (int) std::nearbyint ((double) writePosition + ((double) timeMs * sampleRate) / -1000.0);

    if (readPosition < 0)
        readPosition += lineLength;

    if (readPosition >= lineLength)
        readPosition -= lineLength;

    if (first)
    {
        // Only the first piece decides. A read that does not continue where the last block ended
        // is a jump: the convolutions are reset, and the old position is kept so that it can fade
        // out.
        fadingThisBlock = expectedReadPosition < 0 || readPosition != expectedReadPosition;

        if (fadingThisBlock)
        {
            resetConvolutions();
            fadeOutPosition = expectedReadPosition;
        }
    }

    if (! fadingThisBlock)
    {
        for (int c = 0; c < readChannels; ++c)
            readBlock (blockBuffer, c, c, readPosition, 1.0f, 1.0f);
    }
    else if (fadeOutPosition < 0)
    {
        // No old position to fade out, so the new read just fades in over the block.
        for (int c = 0; c < readChannels; ++c)
            readBlock (blockBuffer, c, c, readPosition, startFraction, endFraction);
    }
    else
    {
        // The old position fades out while the new one fades in.
        scratchBuffer.setSize (1, numSamples, false, false, true);

        for (int c = 0; c < readChannels; ++c)
        {
            // The old read ramps down while the new one, read into scratch, ramps up, and the two
            // are summed.
            readBlock (blockBuffer, c, c, fadeOutPosition, 1.0f - startFraction, 1.0f - endFraction);
            readBlock (scratchBuffer, c, c, readPosition, startFraction, endFraction);
            blockBuffer.addFrom (c, 0, scratchBuffer, c, 0, numSamples);
        }

        // The old position advances with each piece so the next piece continues its stream.
        fadeOutPosition += numSamples;

        if (fadeOutPosition >= lineLength)
            fadeOutPosition -= lineLength;
    }

    // Feedback moves linearly from the last block's value to the new one across the whole block:
    // 0.2 to 0.6 over two pieces gives 0.2 to 0.4, then 0.4 to 0.6.
    const auto feedbackStart = first ? lastFeedback : lastFeedback + (feedback - lastFeedback) * startFraction;
    const auto feedbackEnd = last ? feedback : lastFeedback + (feedback - lastFeedback) * endFraction;

    for (int c = 0; c < writeChannels; ++c)
        writeBlock (blockBuffer, c, c, writePosition, false, feedbackStart, feedbackEnd);

    writePosition += numSamples;

    if (writePosition >= lineLength)
        writePosition -= lineLength;

    // Where the next block's read must start to count as continuous.
    expectedReadPosition = readPosition + numSamples;

    if (expectedReadPosition >= lineLength)
        expectedReadPosition -= lineLength;

    // With the mix settled, one gain serves the piece; while it moves, each sample takes the next
    // value.
    if (! mixValue.isRamping())
    {
        for (int c = 0; c < writeChannels; ++c)
            block.addFrom (c, start, blockBuffer, c, 0, numSamples, mix);

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto m = mixValue.next();

        for (int c = 0; c < writeChannels; ++c)
            block.getWritePointer (c, start)[i] += blockBuffer.getReadPointer (c)[i] * m;
    }
}

void LofiDelay::writeBlock (const juce::AudioBuffer<float>& source, int sourceChannel, int delayChannel,
                            int position, bool replacing, float startGain, float endGain)
{
    const auto numSamples = source.getNumSamples();
    const auto lineLength = delayBuffer.getNumSamples();

    // Resized without reallocating and cleared, so channels past the first stay zero.
    scratchBuffer.setSize (source.getNumChannels(), numSamples, false, false, true);
    scratchBuffer.clear();

    // Input writes and feedback adds each keep their own convolution, so the two streams never
    // share filter state.
    auto& convolution = replacing ? inputConvolution : feedbackConvolution;

    for (int channel = 0; channel < juce::jmin (1, source.getNumChannels()); ++channel)
        convolution.process (source.getReadPointer (channel), scratchBuffer.getWritePointer (channel), numSamples);

    scratchBuffer.applyGain (writeGain);

    const auto* data = scratchBuffer.getReadPointer (sourceChannel);

    const auto put = [&] (int destStart, const float* from, int count, float a, float b)
    {
        if (replacing)
            delayBuffer.copyFromWithRamp (delayChannel, destStart, from, count, a, b);
        else
            delayBuffer.addFromWithRamp (delayChannel, destStart, from, count, a, b);
    };

    // A write that crosses the end wraps to 0, with the gain at the wrap interpolated: 512 samples
    // with 100 left and gains 0 to 1 split at about 0.195.
    if (position + numSamples <= lineLength)
    {
        put (position, data, numSamples, startGain, endGain);
    }
    else
    {
        const auto head = lineLength - position;
        const auto split = startGain + (endGain - startGain) * ((float) head / (float) numSamples);
        put (position, data, head, startGain, split);
        put (0, data + head, numSamples - head, split, endGain);
    }
}

void LofiDelay::readBlock (juce::AudioBuffer<float>& destination, int delayChannel, int destinationChannel,
                           int position, float startGain, float endGain)
{
    const auto numSamples = destination.getNumSamples();
    const auto lineLength = delayBuffer.getNumSamples();
    const auto* line = delayBuffer.getReadPointer (delayChannel);

    if (position + numSamples <= lineLength)
    {
        destination.copyFromWithRamp (destinationChannel, 0, line + position, numSamples, startGain, endGain);
    }
    else
    {
        // Same wrap and gain split as writeBlock, so the read ramp stays continuous across the end
        // of the line.
        const auto head = lineLength - position;
        const auto split = startGain + (endGain - startGain) * ((float) head / (float) numSamples);
        destination.copyFromWithRamp (destinationChannel, 0, line + position, head, startGain, split);
        destination.copyFromWithRamp (destinationChannel, head, line, numSamples - head, split, endGain);
    }
}

void LofiDelay::stop()
{
    // Repeated calls while the delay stays off clear only once; process sets cleared to false
    // again.
    if (cleared)
        return;

    cleared = true;
    resetConvolutions();
    delayBuffer.clear();
}

void LofiDelay::resetConvolutions() noexcept
{
    // Both convolutions lose their history, so no colouring of earlier signal leaks into later
    // output.
    inputConvolution.reset();
    feedbackConvolution.reset();
}
