#include "TestSignals.h"

namespace
{
    // One plucked string (Karplus-Strong with a two-point average and a light loss), added into out.
    // The pick's excitation of one period: noise through a comb for a pick about a seventh along the string.
    std::vector<double> pickedNoise (int period, juce::Random& random)
    {
        std::vector<double> line ((size_t) period);

        for (auto& value : line)
            value = random.nextDouble() * 2.0 - 1.0;

        std::vector<double> picked (line.size());
        const auto pickOffset = juce::jmax (1, period / 7);

        for (size_t i = 0; i < line.size(); ++i)
            picked[i] = line[i] - line[(i + (size_t) pickOffset) % line.size()];

        return picked;
    }

    // Loss per pass of a string at hz: about -60 dB over a few seconds, faster high up.
    double stringLoss (double hz) { return std::pow (0.001, 1.0 / (hz * juce::jmax (0.5, 6.0 - hz / 120.0))); }

    // A few milliseconds of release at the end of the ring (the next note mutes the string).
    double releaseGain (size_t n, size_t length, double sampleRate)
    {
        return juce::jmin (1.0, (double) (length - n) / sampleRate / 0.01);
    }

    void pluck (std::vector<double>& out, double sampleRate, double startSeconds, double hz, double velocity,
                double ringSeconds, juce::Random& random)
    {
        const auto period = juce::jmax (2, juce::roundToInt (sampleRate / hz));
        auto picked = pickedNoise (period, random);

        const auto start = (size_t) (startSeconds * sampleRate);
        const auto length = (size_t) (ringSeconds * sampleRate);
        const auto loss = stringLoss (hz);
        size_t index = 0;

        for (size_t n = 0; n < length && start + n < out.size(); ++n)
        {
            const auto next = (index + 1) % picked.size();
            const auto value = picked[index];
            picked[index] = loss * 0.5 * (value + picked[next]);
            index = next;

            out[start + n] += velocity * value * releaseGain (n, length, sampleRate);
        }
    }

    // A plucked string whose pitch moves while it rings (bends, vibrato): a delay line read at a
    // fractional delay of one period of hz x pitch (seconds since the pick).
    template <typename Pitch>
    void pluckBending (std::vector<double>& out, double sampleRate, double startSeconds, double hz, double velocity,
                       double ringSeconds, juce::Random& random, Pitch&& pitch)
    {
        const auto period = juce::jmax (2, juce::roundToInt (sampleRate / hz));
        const auto picked = pickedNoise (period, random);
        const auto start = (size_t) (startSeconds * sampleRate);
        const auto length = (size_t) (ringSeconds * sampleRate);
        const auto loss = stringLoss (hz);

        // Long enough for a period a fifth below the open pitch.
        std::vector<double> line ((size_t) (period * 2 + 4), 0.0);
        size_t write = 0;

        for (size_t n = 0; n < length && start + n < out.size(); ++n)
        {
            double value;

            if (n < picked.size())
            {
                value = picked[n];
            }
            else
            {
                const auto delay = sampleRate / (hz * pitch ((double) n / sampleRate));
                const auto back = juce::jlimit (2.0, (double) line.size() - 2.0, delay);
                const auto whole = (size_t) back;
                const auto fraction = back - (double) whole;
                auto at = [&] (size_t d) { return line[(write + line.size() - d) % line.size()]; };
                const auto delayed = at (whole) * (1.0 - fraction) + at (whole + 1) * fraction;
                value = loss * 0.5 * (delayed + at (whole - 1) * (1.0 - fraction) + at (whole) * fraction);
            }

            line[write] = value;
            write = (write + 1) % line.size();
            out[start + n] += velocity * value * releaseGain (n, length, sampleRate);
        }
    }
}

namespace
{
    juce::AudioBuffer<float> scaledToPeak (const std::vector<double>& mix, float peakDecibels)
    {
        double peak = 0.0;

        for (auto value : mix)
            peak = juce::jmax (peak, std::abs (value));

        const auto scale = peak > 0.0 ? juce::Decibels::decibelsToGain ((double) peakDecibels) / peak : 0.0;
        juce::AudioBuffer<float> result (1, (int) mix.size());

        for (size_t n = 0; n < mix.size(); ++n)
            result.setSample (0, (int) n, (float) (mix[n] * scale));

        return result;
    }

    // A humbucker's coil and cable: a second-order low-pass with a resonance (RBJ form).
    void pickupResonance (std::vector<double>& signal, double sampleRate, double hz, double q)
    {
        const auto w = juce::MathConstants<double>::twoPi * hz / sampleRate;
        const auto alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
        const auto a0 = 1.0 + alpha;
        const auto b0 = (1.0 - c) / 2.0 / a0, b1 = (1.0 - c) / a0, b2 = b0;
        const auto a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        for (auto& value : signal)
        {
            const auto y = b0 * value + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = value; y2 = y1; y1 = y;
            value = y;
        }
    }
}

namespace
{
    // A palm on the strings by the bridge: the highs die first (one-pole low-pass).
    void palmDamping (std::vector<double>& signal, double sampleRate, double hz)
    {
        const auto a = std::exp (-juce::MathConstants<double>::twoPi * hz / sampleRate);
        double y = 0.0;

        for (auto& value : signal)
            value = y = (1.0 - a) * value + a * y;
    }

    // Strums a chord from its lowest string (down) or highest (up), 11 ms between strings.
    void strum (std::vector<double>& mix, double sampleRate, juce::Random& random, double at,
                const std::vector<double>& hz, double ring, double velocity, bool up)
    {
        for (size_t i = 0; i < hz.size(); ++i)
        {
            const auto order = up ? hz.size() - 1 - i : i;
            pluck (mix, sampleRate, at + 0.011 * (double) order, hz[i], velocity * (1.0 - 0.04 * (double) order), ring, random);
        }
    }

    std::vector<double> openChords (double sampleRate)
    {
        std::vector<double> mix ((size_t) (4.0 * sampleRate), 0.0);
        juce::Random random (20270103);

        // Open A, D, G, E: eighth-note strums, down and up, accents on the beat.
        const std::vector<double> chords[] = {
            { 110.0, 164.81, 220.0, 277.18, 329.63 },
            { 146.83, 220.0, 293.66, 369.99 },
            { 98.0, 123.47, 146.83, 196.0, 293.66, 392.0 },
            { 82.41, 123.47, 164.81, 207.65, 246.94, 329.63 },
        };

        for (int bar = 0; bar < 4; ++bar)
            for (int eighth = 0; eighth < 4; ++eighth)
                strum (mix, sampleRate, random, bar * 0.9 + eighth * 0.225, chords[bar], bar == 3 && eighth == 3 ? 0.5 : 0.225,
                       eighth % 2 == 0 ? 1.0 : 0.65, eighth % 2 == 1);

        return mix;
    }

    std::vector<double> palmMutedChugs (double sampleRate)
    {
        std::vector<double> mix ((size_t) (3.6 * sampleRate), 0.0);
        juce::Random random (20270104);

        // Sixteenths on the low E with the fifth above, an accented E5 / G5 / F#5 every beat, 140 bpm.
        const double roots[] = { 82.41, 82.41, 98.0, 92.5 };
        const auto sixteenth = 60.0 / 140.0 / 4.0;

        for (int i = 0; i < 32; ++i)
        {
            const auto root = roots[(i / 8) % 4];
            const auto accent = i % 4 == 0;
            strum (mix, sampleRate, random, i * sixteenth, accent ? std::vector<double> { root, root * 1.4983, root * 2.0 }
                                                                  : std::vector<double> { root, root * 1.4983 },
                   0.085, accent ? 1.0 : 0.75, false);
        }

        // A last, longer E5 to end on.
        strum (mix, sampleRate, random, 32 * sixteenth, { 82.41, 123.47, 164.81 }, 3.6 - 32 * sixteenth - 0.05, 1.0, false);
        palmDamping (mix, sampleRate, 1200.0);
        return mix;
    }

    std::vector<double> singleNoteLead (double sampleRate)
    {
        std::vector<double> mix ((size_t) (4.0 * sampleRate), 0.0);
        juce::Random random (20270105);
        auto steady = [] (double) { return 1.0; };

        // A minor pentatonic line high on the neck.
        const double line[] = { 440.0, 523.25, 587.33, 659.26, 783.99, 659.26, 587.33, 523.25 };

        for (int i = 0; i < 8; ++i)
            pluckBending (mix, sampleRate, i * 0.2, line[i], i % 2 == 0 ? 1.0 : 0.8, 0.2, random, steady);

        // A whole-step bend from D to E over 150 ms, held.
        pluckBending (mix, sampleRate, 1.6, 587.33, 1.0, 0.8, random, [] (double t)
                      { return std::pow (2.0, 2.0 / 12.0 * juce::jlimit (0.0, 1.0, (t - 0.1) / 0.15)); });

        // The last note with vibrato (a quarter tone either way at 5.5 Hz), let ring.
        pluckBending (mix, sampleRate, 2.4, 880.0, 1.0, 1.55, random, [] (double t)
                      { return std::pow (2.0, 0.5 / 12.0 * juce::jmin (1.0, t / 0.3) * std::sin (juce::MathConstants<double>::twoPi * 5.5 * t)); });

        return mix;
    }
}

juce::AudioBuffer<float> TestSignals::playedDi (Playing playing, double sampleRate, float peakDecibels)
{
    auto mix = playing == Playing::openChords ? openChords (sampleRate)
             : playing == Playing::palmMutedChugs ? palmMutedChugs (sampleRate) : singleNoteLead (sampleRate);
    pickupResonance (mix, sampleRate, 2800.0, 1.6);
    return scaledToPeak (mix, peakDecibels);
}

const char* TestSignals::describe (Playing playing)
{
    return playing == Playing::openChords ? "open chords" : playing == Playing::palmMutedChugs ? "palm-muted chugs" : "single-note lead";
}

juce::AudioBuffer<float> TestSignals::humbuckerDi (double sampleRate, float peakDecibels)
{
    std::vector<double> mix ((size_t) (16.5 * sampleRate), 0.0);
    juce::Random random (20261215);

    auto strum = [&] (double at, const std::vector<double>& strings, double ring, double velocity, bool up)
    {
        ::strum (mix, sampleRate, random, at, strings, ring, velocity, up);
    };

    // Open E, C, G, D: down and up strums, four bars.
    const std::vector<double> chords[] = {
        { 82.41, 123.47, 164.81, 207.65, 246.94, 329.63 },
        { 130.81, 164.81, 196.0, 261.63, 329.63 },
        { 98.0, 123.47, 146.83, 196.0, 246.94, 392.0 },
        { 146.83, 220.0, 293.66, 369.99 },
    };

    for (int bar = 0; bar < 4; ++bar)
        for (int beat = 0; beat < 4; ++beat)
            strum (bar * 1.2 + beat * 0.3, chords[bar], beat == 3 ? 0.6 : 0.3, beat % 2 == 0 ? 1.0 : 0.7, beat % 2 == 1);

    // Palm-muted power chords (E5, G5, A5): short, hard picked.
    const double fifths[][2] = { { 82.41, 123.47 }, { 98.0, 146.83 }, { 110.0, 164.81 } };

    for (int i = 0; i < 24; ++i)
    {
        const auto& chord = fifths[(i / 8) % 3];
        strum (4.8 + i * 0.125, { chord[0], chord[1], chord[0] * 2.0 }, 0.09, i % 4 == 0 ? 1.0 : 0.8, false);
    }

    // Single notes across the neck, then a lead phrase high up, let ring.
    const double notes[] = { 164.81, 196.0, 220.0, 246.94, 293.66, 329.63, 392.0, 440.0 };

    for (int i = 0; i < 8; ++i)
        pluck (mix, sampleRate, 8.0 + i * 0.25, notes[i], 0.9, 0.26, random);

    const double lead[] = { 587.33, 659.26, 783.99, 659.26, 587.33, 493.88, 440.0, 587.33 };

    for (int i = 0; i < 8; ++i)
        pluck (mix, sampleRate, 10.2 + i * 0.35, lead[i], 1.0, i == 7 ? 1.6 : 0.36, random);

    // Final open E chord, left to ring out.
    strum (13.4, chords[0], 2.9, 1.0, false);

    pickupResonance (mix, sampleRate, 2800.0, 1.6);
    return scaledToPeak (mix, peakDecibels);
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

    return scaledToPeak (mix, peakDecibels);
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
