/*
 * Measures and plots frequency spectra for the measurement tools. averageSpectrum turns a buffer
 * into one dB value per requested frequency by adding up Hann-windowed FFT power over every
 * channel and frame. writePng draws lists of such values as coloured curves on a fixed 800 x 420
 * chart and writes it as a PNG. Curve points are paired with the frequency list by index, so the
 * frequencies given to writePng must be the ones the curves were measured at.
 */
#include "FrequencyPlot.h"

#include <juce_dsp/juce_dsp.h>

std::vector<float> FrequencyPlot::averageSpectrum (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                                  const std::vector<double>& frequencies)
{
    // Frames of 2^13 = 8192 samples; frame holds twice that because JUCE's frequency-only
    // transform works in place on 2 * size floats.
    constexpr int order = 13, size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<double> power (size / 2 + 1, 0.0);
    std::vector<float> frame (size * 2);
    int frames = 0;

    // Frames advance by half a frame; a buffer shorter than 8192 samples gives no frames, scale 0,
    // and so every result at the -200 dB floor.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int start = 0; start + size <= buffer.getNumSamples(); start += size / 2)
        {
            // Cleared each time because the previous transform wrote over the whole 2 * size
            // array.
            std::fill (frame.begin(), frame.end(), 0.0f);
            std::copy (buffer.getReadPointer (c, start), buffer.getReadPointer (c, start) + size, frame.begin());
            window.multiplyWithWindowingTable (frame.data(), size);
            fft.performFrequencyOnlyForwardTransform (frame.data(), true);

            for (int k = 0; k <= size / 2; ++k)
                power[(size_t) k] += (double) frame[(size_t) k] * frame[(size_t) k];

            ++frames;
        }

    // Scale so that a full-scale sine reads about 0 dB (Hann window: coherent gain 0.5).
    const auto scale = frames > 0 ? 1.0 / (frames * (size * 0.25) * (size * 0.25)) : 0.0;
    std::vector<float> result;

    for (auto hz : frequencies)
    {
        // The band spans ±1/12 octave and sums power rather than averaging it, collecting a sine's
        // energy spread by the window. At 48 kHz, 1000 Hz gives bins 161 to 180; from is at least
        // 1 to skip DC, and to is kept at least from and at most the Nyquist bin.
        const auto from = juce::jmax (1, (int) (hz * std::pow (2.0, -1.0 / 12.0) * size / sampleRate));
        const auto to = juce::jmin (size / 2, juce::jmax (from, (int) (hz * std::pow (2.0, 1.0 / 12.0) * size / sampleRate)));
        double sum = 0.0;

        for (int k = from; k <= to; ++k)
            sum += power[(size_t) k];

        result.push_back ((float) juce::Decibels::gainToDecibels (std::sqrt (sum * scale), -200.0));
    }

    return result;
}

bool FrequencyPlot::writePng (const juce::File& file, const juce::String& title, const std::vector<double>& frequencies,
                             const std::vector<Curve>& curves, float topDecibels, float rangeDecibels)
{
    constexpr int width = 800, height = 420;
    const juce::Rectangle<float> area (60.0f, 36.0f, width - 80.0f, height - 76.0f);
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);

    // Maps 20 Hz to the left edge and 20 kHz (1000 times 20) to the right on a log scale; about
    // 632 Hz lands in the middle.
    auto xOf = [&] (double hz) { return area.getX() + area.getWidth() * (float) (std::log (hz / 20.0) / std::log (1000.0)); };
    auto yOf = [&] (float db)
    {
        // Levels outside the range are clamped to the top or bottom edge instead of leaving the
        // plot area.
        return area.getY() + area.getHeight() * juce::jlimit (0.0f, 1.0f, (topDecibels - db) / rangeDecibels);
    };

    g.setFont (13.0f);

    for (double hz : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
    {
        g.setColour (juce::Colours::lightgrey);
        g.drawVerticalLine ((int) xOf (hz), area.getY(), area.getBottom());
        g.setColour (juce::Colours::black);
        const auto text = hz >= 1000.0 ? juce::String (hz / 1000.0) + "k" : juce::String ((int) hz);
        g.drawText (text, juce::Rectangle<float> (xOf (hz) - 25.0f, area.getBottom() + 4.0f, 50.0f, 16.0f),
                    juce::Justification::centred);
    }

    // Grid lines every 10 dB from the top down to topDecibels - rangeDecibels inclusive.
    for (float db = topDecibels; db >= topDecibels - rangeDecibels; db -= 10.0f)
    {
        g.setColour (juce::Colours::lightgrey);
        g.drawHorizontalLine ((int) yOf (db), area.getX(), area.getRight());
        g.setColour (juce::Colours::black);
        g.drawText (juce::String ((int) db), juce::Rectangle<float> (4.0f, yOf (db) - 8.0f, 50.0f, 16.0f),
                    juce::Justification::centredRight);
    }

    g.setColour (juce::Colours::black);
    g.drawRect (area);
    g.drawText (title, juce::Rectangle<float> (area.getX(), 8.0f, area.getWidth(), 20.0f), juce::Justification::centredLeft);
    g.drawText ("Hz", juce::Rectangle<float> (area.getRight() - 20.0f, area.getBottom() + 20.0f, 30.0f, 16.0f),
                juce::Justification::centred);
    g.drawText ("dB", juce::Rectangle<float> (4.0f, area.getY() - 24.0f, 50.0f, 16.0f), juce::Justification::centredRight);

    // The legend grows leftwards from the right edge; curves go in reverse, so the first curve's
    // entry ends up leftmost and its line is stroked last, over the others.
    float legendX = area.getRight() - 10.0f;

    for (auto it = curves.rbegin(); it != curves.rend(); ++it)
    {
        juce::Path path;

        // Stops at the shorter of the frequency list and the curve, so a short curve is just cut
        // off.
        for (size_t i = 0; i < frequencies.size() && i < it->decibels.size(); ++i)
        {
            const juce::Point<float> point (xOf (frequencies[i]), yOf (it->decibels[i]));
            if (i == 0)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
        }

        g.setColour (it->colour);
        g.strokePath (path, juce::PathStrokeType (2.0f));

        const auto textWidth = (float) g.getCurrentFont().getStringWidth (it->label) + 30.0f;
        legendX -= textWidth;
        g.fillRect (legendX, 14.0f, 16.0f, 3.0f);
        g.drawText (it->label, juce::Rectangle<float> (legendX + 20.0f, 6.0f, textWidth, 18.0f), juce::Justification::centredLeft);
    }

    // JUCE's FileOutputStream appends to an existing file, so the old file is removed first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    // False if the file could not be opened or the PNG could not be written.
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
