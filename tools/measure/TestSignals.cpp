#include "TestSignals.h"

namespace
{
    // One plucked string (Karplus-Strong with a two-point average and a light loss), added into out.
    void pluck (std::vector<double>& out, double sampleRate, double startSeconds, double hz, double velocity,
                double ringSeconds, juce::Random& random)
    {
        const auto period = juce::jmax (2, juce::roundToInt (sampleRate / hz));
        std::vector<double> line ((size_t) period);

        // Pick position about a seventh along the string: the excitation is noise low-passed by a comb.
        for (auto& value : line)
            value = random.nextDouble() * 2.0 - 1.0;

        std::vector<double> picked (line.size());
        const auto pickOffset = juce::jmax (1, period / 7);

        for (size_t i = 0; i < line.size(); ++i)
            picked[i] = line[i] - line[(i + (size_t) pickOffset) % line.size()];

        const auto start = (size_t) (startSeconds * sampleRate);
        const auto length = (size_t) (ringSeconds * sampleRate);
        const auto loss = std::pow (0.001, 1.0 / (hz * juce::jmax (0.5, 6.0 - hz / 120.0))); // about -60 dB over the ring
        size_t index = 0;

        for (size_t n = 0; n < length && start + n < out.size(); ++n)
        {
            const auto next = (index + 1) % picked.size();
            const auto value = picked[index];
            picked[index] = loss * 0.5 * (value + picked[next]);
            index = next;

            // A few milliseconds of release at the end of the ring (the next chord mutes the string).
            const auto remaining = (double) (length - n) / sampleRate;
            const auto release = juce::jmin (1.0, remaining / 0.01);
            out[start + n] += velocity * value * release;
        }
    }
}

juce::AudioBuffer<float> TestSignals::pluckedStrings (double sampleRate, float peakDecibels)
{
    const auto seconds = chordSeconds + 2.0;
    std::vector<double> mix ((size_t) (seconds * sampleRate), 0.0);
    juce::Random random (20240611);

    // Open E major, then A major, strummed down over about 60 ms.
    const double chordE[] = { 82.41, 123.47, 164.81, 207.65, 246.94, 329.63 };
    const double chordA[] = { 110.0, 164.81, 220.0, 277.18, 329.63 };

    for (int i = 0; i < 6; ++i)
        pluck (mix, sampleRate, 0.0 + 0.012 * i, chordE[i], 1.0 - 0.05 * i, 1.5, random);

    for (int i = 0; i < 5; ++i)
        pluck (mix, sampleRate, 1.5 + 0.012 * i, chordA[i], 1.0 - 0.05 * i, chordSeconds - 1.5, random);

    // Single notes: a short phrase across the neck.
    const double notes[] = { 196.0, 246.94, 293.66, 392.0, 440.0 };

    for (int i = 0; i < 5; ++i)
        pluck (mix, sampleRate, chordSeconds + 0.4 * i, notes[i], 1.0, i == 4 ? 0.4 - 0.005 : 0.4, random);

    double peak = 0.0;

    for (auto value : mix)
        peak = juce::jmax (peak, std::abs (value));

    const auto scale = peak > 0.0 ? juce::Decibels::decibelsToGain ((double) peakDecibels) / peak : 0.0;
    juce::AudioBuffer<float> result (1, (int) mix.size());

    for (size_t n = 0; n < mix.size(); ++n)
        result.setSample (0, (int) n, (float) (mix[n] * scale));

    return result;
}

juce::AudioBuffer<float> TestSignals::tones (double sampleRate, int numSamples, const std::vector<double>& frequencies,
                                             float amplitude)
{
    juce::AudioBuffer<float> result (1, numSamples);
    result.clear();

    for (int n = 0; n < numSamples; ++n)
    {
        double sum = 0.0;

        for (auto hz : frequencies)
            sum += std::sin (juce::MathConstants<double>::twoPi * hz * (double) n / sampleRate);

        result.setSample (0, n, (float) (sum * amplitude));
    }

    return result;
}
