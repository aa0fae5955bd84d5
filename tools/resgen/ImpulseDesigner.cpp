/*
 * Turns an <Ir> description into a sampled impulse response. designedDecibels sums the child terms
 * into a target curve. design samples that curve per FFT bin and converts it to minimum phase
 * through the folded real cepstrum. It repeats this twelve times, feeding back the smoothed error
 * that cutting to the frame count introduces. Reflections are then added, the result is
 * peak-scaled to 0.7, and writeWav stores it as mono 24-bit WAV. Missing attributes and unknown
 * terms throw std::runtime_error.
 */
#include "ImpulseDesigner.h"
#include "ImpulseAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>

namespace
{
    constexpr double floorDecibels = -140.0;

    double attribute (const juce::XmlElement& e, const char* name)
    {
        // Every required attribute goes through here, so a missing one stops the run with a
        // message naming the attribute and the element.
        if (! e.hasAttribute (name))
            throw std::runtime_error (("missing \"" + juce::String (name) + "\" in <" + e.getTagName() + ">").toStdString());

        return e.getDoubleAttribute (name);
    }

    // Smooth ripple in log frequency: a few sines with reproducible phases, tapered at both ends.
    double ripple (const juce::XmlElement& e, double hz)
    {
        const auto fromHz = attribute (e, "fromHz"), toHz = attribute (e, "toHz");

        if (hz <= fromHz || hz >= toHz)
            return 0.0;

        // Seeded afresh on each call, so the five sines get the same cycles and phases at every
        // frequency and form one smooth curve; without a seed attribute the seed is 1.
        juce::Random random ((juce::int64) e.getIntAttribute ("seed", 1));
        // x runs from 0 to 1 in log frequency across the band, and the sine taper is 0 at both
        // ends and 1 in the middle.
        const auto x = std::log2 (hz / fromHz) / std::log2 (toHz / fromHz);
        const auto taper = std::sin (juce::MathConstants<double>::pi * x);
        double sum = 0.0;

        for (int i = 0; i < 5; ++i)
        {
            const auto cycles = 2.0 + 9.0 * random.nextDouble();
            const auto phase = juce::MathConstants<double>::twoPi * random.nextDouble();
            sum += std::sin (juce::MathConstants<double>::twoPi * cycles * x + phase) / 5.0;
        }

        // Each sine contributes at most 1/5 and the sum is doubled, so the ripple reaches at most
        // twice db in size.
        return attribute (e, "db") * taper * sum * 2.0;
    }
}

ImpulseDesigner::ImpulseDesigner (const juce::XmlElement& irElement)
    : name (irElement.getStringAttribute ("name")),
      sampleRate (attribute (irElement, "rate")),
      numFrames ((int) attribute (irElement, "frames")),
      terms (std::make_unique<juce::XmlElement> (irElement))
{
    // The attribute calls above already throw when rate or frames are absent; this check catches
    // an empty name and non-positive values.
    if (name.isEmpty() || sampleRate <= 0.0 || numFrames <= 0)
        throw std::runtime_error ("an <Ir> needs a name, a rate and a frame count");
}

double ImpulseDesigner::designedDecibels (double hz) const
{
    // Clamped to 1 Hz so that the ratio and log2 terms stay finite at 0 Hz.
    hz = juce::jmax (hz, 1.0);
    double db = 0.0;

    for (auto* term : terms->getChildIterator())
    {
        const auto tag = term->getTagName();

        if (tag == "HighPass" || tag == "LowPass")
        {
            const auto ratio = tag == "HighPass" ? attribute (*term, "hz") / hz : hz / attribute (*term, "hz");
            const auto order = attribute (*term, "order");
            // Butterworth magnitude in dB. At the corner the ratio is 1 and the term is -3.01 dB.
            // One octave past it with order 2, the ratio is 2 and the term is about -12.3 dB.
            db -= 10.0 * std::log10 (1.0 + std::pow (ratio, 2.0 * order));
        }
        else if (tag == "Bell")
        {
            const auto octaves = std::log2 (hz / attribute (*term, "hz")) / attribute (*term, "octaves");
            // A Gaussian in octaves: one width away from hz, the bump is about 0.61 of db.
            db += attribute (*term, "db") * std::exp (-0.5 * octaves * octaves);
        }
        else if (tag == "LowShelf" || tag == "HighShelf")
        {
            const auto s = std::pow (hz / attribute (*term, "hz"), 2.0);
            // At the shelf frequency s is 1, and either shelf gives half of db; far into the shelf
            // it approaches the full db.
            db += attribute (*term, "db") * (tag == "HighShelf" ? s / (1.0 + s) : 1.0 / (1.0 + s));
        }
        else if (tag == "Ripple")
        {
            db += ripple (*term, hz);
        }
        else if (tag != "Reflection")
        {
            throw std::runtime_error (("unknown term <" + tag + "> in " + name).toStdString());
        }
    }

    // The -140 dB floor keeps the log spectrum bounded for the cepstrum.
    return juce::jmax (db, floorDecibels);
}

namespace
{
    using Spectrum = std::vector<std::complex<double>>;

    // Minimum-phase response of a magnitude (dB per bin 0..size/2) through the folded real cepstrum.
    std::vector<double> minimumPhase (const std::vector<double>& decibels, size_t size, size_t frames)
    {
        Spectrum spectrum (size);

        for (size_t k = 0; k <= size / 2; ++k)
        {
            // Converts dB to the natural log of magnitude, dB/20 × ln 10, and mirrors the bins so
            // the cepstrum comes out real.
            const auto logMagnitude = decibels[k] / 20.0 * std::log (10.0);
            spectrum[k] = logMagnitude;

            if (k > 0 && k < size / 2)
                spectrum[size - k] = logMagnitude;
        }

        // The inverse FFT of the log magnitude is the real cepstrum.
        ImpulseAnalysis::fft (spectrum, true);

        // Folding the cepstrum gives the minimum-phase log spectrum: quefrencies 1 to size/2-1 are
        // doubled, the upper half is zeroed, and 0 and size/2 are kept.
        for (size_t n = 1; n < size / 2; ++n)
            spectrum[n] = 2.0 * spectrum[n].real();

        for (size_t n = size / 2 + 1; n < size; ++n)
            spectrum[n] = 0.0;

        spectrum[0] = spectrum[0].real();
        spectrum[size / 2] = spectrum[size / 2].real();

        ImpulseAnalysis::fft (spectrum, false);

        // The exponential of the folded spectrum is the minimum-phase spectrum, and the following
        // inverse FFT gives its impulse response, which is cut to frames.
        for (auto& value : spectrum)
            value = std::exp (value);

        ImpulseAnalysis::fft (spectrum, true);

        std::vector<double> response (frames);

        for (size_t n = 0; n < frames; ++n)
            response[n] = spectrum[n].real();

        // Fade out over the last fifth so that the cut-off end does not click.
        const auto fadeStart = frames - frames / 5;

        // For example, 1000 frames fade over samples 800 to 999 with a half cosine falling from 1
        // toward 0.
        for (size_t n = fadeStart; n < frames; ++n)
        {
            const auto x = (double) (n - fadeStart) / (double) (frames - fadeStart);
            response[n] *= 0.5 * (1.0 + std::cos (juce::MathConstants<double>::pi * x));
        }

        return response;
    }

    // Magnitude in dB per bin 0..size/2 of a response zero-padded to size.
    std::vector<double> measuredDecibels (const std::vector<double>& response, size_t size)
    {
        Spectrum spectrum (size);

        for (size_t n = 0; n < response.size(); ++n)
            spectrum[n] = response[n];

        ImpulseAnalysis::fft (spectrum, false);

        std::vector<double> decibels (size / 2 + 1);

        for (size_t k = 0; k < decibels.size(); ++k)
            decibels[k] = 20.0 * std::log10 (std::max (std::abs (spectrum[k]), 1e-9));

        return decibels;
    }

    // Smooths a per-bin curve over a window of +-1/12 octave (at least one bin each side).
    std::vector<double> smoothed (const std::vector<double>& values)
    {
        std::vector<double> sums (values.size() + 1, 0.0);

        for (size_t k = 0; k < values.size(); ++k)
            sums[k + 1] = sums[k] + values[k];

        std::vector<double> result (values.size());

        for (size_t k = 0; k < values.size(); ++k)
        {
            // The width is about 6% of the bin index, roughly 1/12 octave either side; bin 100
            // averages bins 94 to 106. Low bins use at least one neighbour each side, and the
            // prefix sums make each average a single subtraction.
            const auto width = std::max<size_t> (1, (size_t) ((double) k * 0.06));
            const auto from = k > width ? k - width : 0;
            const auto to = std::min (values.size() - 1, k + width);
            result[k] = (sums[to + 1] - sums[from]) / (double) (to - from + 1);
        }

        return result;
    }
}

juce::AudioBuffer<float> ImpulseDesigner::design() const
{
    // The size is at least 65536 and at least eight times the frame count, rounded up to a power
    // of two; for example, 10000 frames give 131072.
    const auto size = (size_t) juce::nextPowerOfTwo (juce::jmax (65536, numFrames * 8));
    const auto frames = (size_t) numFrames;
    std::vector<double> target (size / 2 + 1);

    for (size_t k = 0; k < target.size(); ++k)
        target[k] = designedDecibels (k == 0 ? sampleRate / (double) size * 0.5 : (double) k * sampleRate / (double) size);

    // The length limit smears narrow features; correct the designed curve by the measured error
    // of the shortened response a few times so that the file keeps the curve that was asked for.
    auto designed = target;
    auto response = minimumPhase (designed, size, frames);

    for (int pass = 0; pass < 12; ++pass)
    {
        const auto error = smoothed (measuredDecibels (response, size));

        for (size_t k = 0; k < designed.size(); ++k)
            designed[k] = juce::jlimit (floorDecibels, 40.0, designed[k] + 0.6 * (target[k] - error[k]));

        response = minimumPhase (designed, size, frames);
    }

    for (auto* term : terms->getChildWithTagNameIterator ("Reflection"))
    {
        const auto delay = (size_t) juce::roundToInt (attribute (*term, "ms") * 0.001 * sampleRate);
        const auto gain = attribute (*term, "gain");
        // Each reflection copies the response as it stands, so later Reflection terms also echo
        // earlier ones. The delay is in samples; for example, 2 ms at 48000 Hz is 96.
        const auto direct = response;

        for (size_t n = delay; n < response.size(); ++n)
            response[n] += gain * direct[n - delay];
    }

    double peak = 0.0;

    for (auto value : response)
        peak = juce::jmax (peak, std::abs (value));

    juce::AudioBuffer<float> result (1, numFrames);

    // A response that is entirely zero is written as silence instead of being divided by a zero
    // peak.
    for (int n = 0; n < numFrames; ++n)
        result.setSample (0, n, (float) (peak > 0.0 ? response[(size_t) n] * 0.7 / peak : 0.0));

    return result;
}

bool ImpulseDesigner::writeWav (const juce::AudioBuffer<float>& response, double rate, const juce::File& file)
{
    // A FileOutputStream writes after existing content, so the old file is deleted first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, 1, 24, {}, 0));

    if (writer == nullptr)
        return false;

    // The writer owns the stream from here on, and release hands it over so that it is deleted
    // once.
    stream.release();
    return writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples());
}
