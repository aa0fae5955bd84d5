/*
 * Measures the amp models of the plugin offline: preset output levels and loudness, harmonic
 * distortion, tone-knob responses and cabinet frequency responses. Session wraps one
 * TorvoAudioProcessor, mono in and stereo out, non-realtime, set to one model and optionally a
 * factory preset; each measurement feeds audio through its run in blocks and reads the output.
 * measureModel walks the factory presets, building a new Session where a fresh start matters and
 * reusing one Session, with applyPreset and settle, elsewhere. measureCabinets runs each cabinet
 * impulse response through JUCE's Convolution directly, outside the processor.
 */
#include "VoicingMeter.h"
#include "Edition.h"
#include "EmbeddedResources.h"
#include "OfflineSettle.h"
#include "SingleFrequencyDft.h"
#include "TestSignals.h"

#include <ebur128.h>

#include <algorithm>

#include <complex>

namespace
{
    // Silence or zero gain reads as the -200 dB floor rather than minus infinity.
    float toDecibels (double gain) { return (float) juce::Decibels::gainToDecibels (gain, -200.0); }

    // Complex amplitude of one frequency over a buffer section.
    std::complex<double> amplitudeAt (const float* data, int numSamples, double hz, double rate)
    {
        return SingleFrequencyDft::of (data, numSamples, hz, rate) * (2.0 / numSamples);
    }

    double peakOf (const juce::AudioBuffer<float>& buffer, int from, int to)
    {
        double peak = 0.0;

        // The range is clamped to the buffer on both ends; an empty or reversed range leaves the
        // peak at 0.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int n = juce::jmax (0, from); n < juce::jmin (to, buffer.getNumSamples()); ++n)
                peak = juce::jmax (peak, (double) std::abs (buffer.getSample (c, n)));

        return peak;
    }
}

//==============================================================================
class VoicingMeter::Session
{
public:
    // With preset >= 0 that factory preset is in place before the processor is prepared.
    explicit Session (int model, int preset = -1)
    {
        // The bus layout and rate are set before the model and preset, and prepareToPlay comes
        // after both so the processor is prepared with them in place.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.setNonRealtime (true);

        processor.getAmpCollection().currentAmpIndex = model;

        // A preset index outside the list, or a missing settings object, leaves the current preset
        // as it is.
        if (auto s = settings(); s != nullptr && preset >= 0 && (size_t) preset < s->presets.size())
            s->currentPreset = preset;

        processor.soundSettingsChanged (true);
        processor.applyCurrentPreset();
        processor.prepareToPlay (sampleRate, blockSize);
        // After preparing, the offline settle runs and then half a second of silence, so loading
        // and fades are done before any measurement.
        OfflineSettle::run (processor, blockSize);
        silence (0.5);
    }

    ~Session() { processor.releaseResources(); }

    std::shared_ptr<SoundSettings> settings() { return processor.getCurrentSoundSettings(); }

    // Takes the value in the parameter's own units and converts it to 0..1; an unknown id is
    // ignored without notice.
    void set (const juce::String& id, float value)
    {
        if (auto* parameter = processor.getValueTreeState().getParameter (id))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            parameter->endChangeGesture();
        }
    }

    float get (const juce::String& id)
    {
        auto* value = processor.getValueTreeState().getRawParameterValue (id);
        // An unknown id reads as 0.
        return value != nullptr ? value->load() : 0.0f;
    }

    void applyDefaults()
    {
        // Parameters that are not ranged are skipped, as they have no default to convert.
        for (auto* p : processor.getParameters())
            if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
                parameter->setValueNotifyingHost (parameter->getDefaultValue());
    }

    // Applies a factory preset; only the cabinet reloads, so a short wait is enough.
    void applyPreset (int index)
    {
        // The index must be a valid preset and the settings must exist, since neither is checked
        // here.
        settings()->currentPreset = index;
        processor.applyCurrentPreset();
        settle (0.1);
    }

    // The cabinet switch of either edition: the selection's flag or the "cabSim_type" position.
    void setCabinet (bool on)
    {
        // Sets both the selection flag and the parameter, so the same call works whichever edition
        // is built.
        processor.getAmpCollection().cabIrOn = on;
        set ("cabSim_type", on ? 0.0f : 2.0f);
    }

    void setToneBandsBypassed (bool bypassed)
    {
        // The tone bands follow the drive gain and the amp model in the amp graph's stage list.
        auto& nodes = processor.getSoundSettingsNodes();
        // Bands occupy node slots 2 to 2 + bands - 1; the loop also stops at the node count so a
        // short list is not overrun.
        const auto bands = (int) getEdition().getToneBands().size();

        for (int i = 2; i < 2 + bands && i < nodes.size(); ++i)
            nodes[i]->setBypassed (bypassed);
    }

    // Runs silent blocks for at least wallSeconds of real time and until every stage has settled
    // (loads and the amp stage's mute finish on the clock), then half a second of silence to let
    // cross-fades and tails pass.
    void settle (double wallSeconds)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();

        // Keeps running while the wall time is not yet reached, or while stages are unsettled and
        // less than 10 seconds have passed; the 10-second cap ends the wait even if stages never
        // report settled.
        while (juce::Time::getMillisecondCounterHiRes() < start + wallSeconds * 1000.0
               || (! processor.haveStagesSettled() && juce::Time::getMillisecondCounterHiRes() < start + 10000.0))
        {
            // A null input with no samples gives one full silent block.
            process (nullptr, 0);
            juce::Thread::sleep (10);
        }

        silence (0.5);
    }

    void silence (double seconds)
    {
        // Whole blocks only: any remainder of seconds * sampleRate shorter than a block is
        // dropped.
        for (int i = 0; i < (int) (seconds * sampleRate) / blockSize; ++i)
            process (nullptr, 0);
    }

    // Processes the input (silence where it has run out) for numSamples and returns the stereo output.
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, int numSamples)
    {
        juce::AudioBuffer<float> output (2, numSamples);

        for (int position = 0; position < numSamples; position += blockSize)
        {
            // The last block is shorter when numSamples is not a multiple of blockSize; available
            // drops to 0 once the input has run out.
            const auto count = juce::jmin (blockSize, numSamples - position);
            const auto available = juce::jlimit (0, count, input.getNumSamples() - position);
            // Only input channel 0 is read; a later channel of the input is ignored.
            process (available > 0 ? input.getReadPointer (0, position) : nullptr, available, count);
            output.copyFrom (0, position, block, 0, 0, count);
            output.copyFrom (1, position, block, 1, 0, count);
        }

        return output;
    }

private:
    void process (const float* input, int available, int count = blockSize)
    {
        // The block is resized without reallocating when it shrinks for a short last block, then
        // cleared so the right channel and any unfilled tail are silent.
        block.setSize (2, count, false, false, true);
        block.clear();

        if (input != nullptr && available > 0)
            block.copyFrom (0, 0, input, available);

        processor.processBlock (block, midi);
    }

    TorvoAudioProcessor processor;
    juce::AudioBuffer<float> block { 2, blockSize };
    juce::MidiBuffer midi;
};

//==============================================================================
VoicingMeter::VoicingMeter() = default;
VoicingMeter::~VoicingMeter() = default;

int VoicingMeter::getNumModels() const { return (int) catalogue.getAmpCollection().amps.size(); }

juce::String VoicingMeter::getModelName (int model) const
{
    const auto& amps = catalogue.getAmpCollection().amps;
    // An out-of-range model gives an empty name.
    return model >= 0 && model < (int) amps.size() ? amps[(size_t) model]->name : juce::String();
}

namespace
{
    // THD of a 1 kHz sine (-12 dBFS) through the amp chain alone: pedals, delay, reverb and cabinet out.
    float distortion (float& phase, const std::function<juce::AudioBuffer<float> (const juce::AudioBuffer<float>&, int)>& run)
    {
        constexpr double rate = VoicingMeter::sampleRate;
        // 0.25 s of settling (12000 samples at 48 kHz), then 9600 samples, a whole 200 periods of
        // 1 kHz at 48 samples per period, so each harmonic falls on whole cycles.
        const int settleSamples = (int) (0.25 * rate), measured = 9600; // 200 cycles
        juce::AudioBuffer<float> sine (1, settleSamples + measured);

        for (int n = 0; n < sine.getNumSamples(); ++n)
            sine.setSample (0, n, 0.25f * std::sin (juce::MathConstants<float>::twoPi * (phase + (float) n / 48.0f)));

        // The phase is carried between calls so consecutive runs continue the sine without a jump;
        // 21600 samples are exactly 450 periods, so here it stays where it was.
        phase = std::fmod (phase + (float) sine.getNumSamples() / 48.0f, 1.0f);
        const auto out = run (sine, sine.getNumSamples());
        const auto* data = out.getReadPointer (0, settleSamples);
        const auto fundamental = std::abs (amplitudeAt (data, measured, 1000.0, rate));
        double harmonics = 0.0;

        // Harmonics 2 to 20 reach 20 kHz; their power is summed and the root taken, so a lone
        // second harmonic at 1% of the fundamental gives 1.0.
        for (int k = 2; k <= 20; ++k)
            harmonics += std::norm (amplitudeAt (data, measured, 1000.0 * k, rate));

        // Near-silent output reads as 0% instead of dividing by almost zero.
        return fundamental > 1e-9 ? (float) (100.0 * std::sqrt (harmonics) / fundamental) : 0.0f;
    }
}

std::vector<VoicingMeter::HotDi> VoicingMeter::hotDis()
{
    std::vector<HotDi> dis;

    // Each playing style at two peak levels, -6 and -3 dBFS.
    for (auto playing : TestSignals::playings)
        for (auto peak : { -6.0f, -3.0f })
            dis.push_back ({ playing, peak });

    return dis;
}

juce::String VoicingMeter::HotDi::describe() const
{
    return juce::String (TestSignals::describe (playing)) + ", " + juce::String (juce::roundToInt (peakDecibels)) + " dBFS";
}

VoicingMeter::DiLevel VoicingMeter::diLevel (int model, int preset, const juce::AudioBuffer<float>& input)
{
    // A new session per call, so each DI starts from a freshly prepared processor; half a second
    // of tail is added for delay and reverb.
    Session session (model, preset);
    const auto out = session.run (input, input.getNumSamples() + (int) (0.5 * sampleRate));
    DiLevel level;
    level.peakDecibels = toDecibels (peakOf (out, 0, out.getNumSamples()));
    level.loudness = integratedLoudness (out);

    for (int c = 0; c < out.getNumChannels(); ++c)
        for (int n = 0; n < out.getNumSamples(); ++n)
            level.clippedSamples += std::abs (out.getSample (c, n)) >= 1.0f ? 1 : 0;

    return level;
}

VoicingMeter::ModelResult VoicingMeter::measureModel (int model, const Options& options)
{
    Session session (model);
    ModelResult result;
    result.name = getModelName (model);

    // The plucked signal is made once and reused for every preset.
    const auto pluck = TestSignals::pluckedStrings (sampleRate);
    const auto humbucker = options.levels ? TestSignals::humbuckerDi (sampleRate) : juce::AudioBuffer<float>();
    std::vector<juce::AudioBuffer<float>> played;

    for (const auto& di : options.hotDis)
        played.push_back (TestSignals::playedDi (di.playing, sampleRate, di.peakDecibels));
    float phase = 0.0f;
    auto run = [&session] (const juce::AudioBuffer<float>& in, int n) { return session.run (in, n); };

    const auto settings = session.settings();

    for (int p = 0; p < (int) settings->presets.size(); ++p)
    {
        // User presets are skipped, but p still indexes the full list so Session and applyPreset
        // pick the same preset.
        if (settings->presets[(size_t) p]->isUserPreset)
            continue;

        PresetRow row;
        row.name = settings->presets[(size_t) p]->name;

        if (options.levels)
        {
            // A fresh session per preset keeps tails and state from earlier presets out of the
            // level readings.
            Session fresh (model, p);
            const auto out = fresh.run (pluck, pluck.getNumSamples() + (int) (0.5 * sampleRate));
            row.peakDecibels = toDecibels (peakOf (out, 0, out.getNumSamples()));
            // RMS is taken on the left channel over the input's length only, without the tail.
            row.rmsDecibels = toDecibels (out.getRMSLevel (0, 0, pluck.getNumSamples()));

            double sum = 0.0;
            for (int n = 0; n < out.getNumSamples(); ++n)
                sum += out.getSample (0, n);
            // The DC offset is the mean of the left channel over the whole output, tail included.
            row.dcDecibels = toDecibels (std::abs (sum / out.getNumSamples()));

            row.humbucker = diLevel (model, p, humbucker);
        }

        for (const auto& di : played)
            row.hotDis.push_back (diLevel (model, p, di));

        if (options.residual)
        {
            session.applyPreset (p);
            session.set ("fx", 1.0f);
            // Only the chord part is played; the output runs 2.25 s past it, and the peak from 2 s
            // after the chords stop to the end measures what still rings.
            const auto stop = (int) (TestSignals::chordSeconds * sampleRate);
            juce::AudioBuffer<float> chords (1, stop);
            chords.copyFrom (0, 0, pluck, 0, 0, stop);
            const auto out = session.run (chords, stop + (int) (2.25 * sampleRate));
            row.residualDecibels = toDecibels (peakOf (out, stop + (int) (2.0 * sampleRate), out.getNumSamples()));
        }

        if (options.presetDistortion)
        {
            session.applyPreset (p);
            session.set ("fx", 1.0f);
            // The cabinet is off for the distortion readings and switched back on afterwards.
            session.setCabinet (false);

            for (size_t d = 0; d < drives.size(); ++d)
            {
                session.set ("drive", drives[d]);
                // The phase shared across these calls keeps each sine continuous from the last
                // one.
                row.thdPercent[d] = distortion (phase, run);
            }

            session.setCabinet (true);
        }

        result.presets.push_back (row);
    }

    // Default settings with the cabinet off are the starting point for the default distortion and
    // tone readings.
    session.applyDefaults();
    session.setCabinet (false);

    if (options.defaultDistortion)
        for (size_t d = 0; d < drives.size(); ++d)
        {
            session.set ("drive", drives[d]);
            result.defaultThdPercent[d] = distortion (phase, run);
        }

    if (options.tone)
    {
        session.applyDefaults();

        // The tone bands sit after the amp model and act linearly on its output, so the ratio of two
        // runs at each tone frequency is the band's own response whatever the amp does to the tones.
        const int settleSamples = 7200, measured = 4800; // 10 periods of the 100 Hz pattern, 5 of the 50 Hz one
        const auto knobs = toneKnobs();
        std::vector<double> frequencies;

        for (const auto& knob : knobs)
            frequencies.push_back (knob.hz);

        // Each tone at 0.0625 (-24 dBFS), summed into one buffer.
        const auto tones = TestSignals::tones (sampleRate, settleSamples + measured, frequencies, 0.0625f);

        // Each call runs the whole tone buffer from where the session left off; the settling part
        // covers the change just made to a knob.
        auto amplitudes = [&]
        {
            const auto out = session.run (tones, tones.getNumSamples());
            std::vector<std::complex<double>> a;
            for (auto hz : frequencies)
                a.push_back (amplitudeAt (out.getReadPointer (0, settleSamples), measured, hz, sampleRate));
            return a;
        };

        const auto reference = amplitudes();
        result.toneChange.assign (knobs.size(), { std::vector<float> (frequencies.size()), std::vector<float> (frequencies.size()) });

        for (size_t knob = 0; knob < knobs.size(); ++knob)
        {
            for (int end = 0; end < 2; ++end)
            {
                // The knob is set to 0, then 1, in the parameter's own units, and set back to 0.5
                // afterwards before the next knob.
                session.set (knobs[knob].id, (float) end);
                const auto a = amplitudes();

                for (size_t f = 0; f < frequencies.size(); ++f)
                    result.toneChange[knob][(size_t) end][f] = toDecibels (std::abs (a[f]) / std::abs (reference[f]));
            }

            session.set (knobs[knob].id, 0.5f);
        }

        session.setToneBandsBypassed (true);
        const auto bypassed = amplitudes();
        session.setToneBandsBypassed (false);

        // The largest absolute dB gap between bands bypassed and bands at defaults; an amplitude
        // 1.12 times the reference at any tone gives about 1 dB.
        for (size_t f = 0; f < frequencies.size(); ++f)
            result.toneMiddleDeviation = juce::jmax (result.toneMiddleDeviation,
                                                     std::abs (toDecibels (std::abs (bypassed[f]) / std::abs (reference[f]))));
    }

    // The cabinet is switched back on before the result is returned.
    session.setCabinet (true);
    return result;
}

//==============================================================================
std::vector<VoicingMeter::ToneKnob> VoicingMeter::toneKnobs()
{
    // Each band where it acts most; bass moves up above a depth band when the edition has one.
    const auto bands = getEdition().getToneBands();
    const auto hasDepth = std::any_of (bands.begin(), bands.end(),
                                       [] (const auto& band) { return band.knob == ParameterSlot::depth; });
    std::vector<ToneKnob> knobs;

    for (const auto& band : bands)
    {
        // Every band's knob must be in the parameter table, as the lookup result is used
        // unchecked.
        const auto* id = getEdition().getParameterTable().find (band.knob)->id;
        // Depth 50 Hz, bass 160 Hz with a depth band and 100 Hz without, middle 500 Hz, trebble
        // 2500 Hz, and any other knob 5000 Hz.
        const auto hz = band.knob == ParameterSlot::depth ? 50.0 : band.knob == ParameterSlot::bass ? (hasDepth ? 160.0 : 100.0)
                      : band.knob == ParameterSlot::middle ? 500.0 : band.knob == ParameterSlot::trebble ? 2500.0 : 5000.0;
        knobs.push_back ({ id, hz });
    }

    return knobs;
}

std::vector<double> VoicingMeter::curveFrequencies()
{
    std::vector<double> frequencies;

    // Points 1/24 octave apart from 20 Hz; about 240 of them up to just below 20 kHz.
    for (double hz = 20.0; hz <= 20000.0; hz *= std::pow (2.0, 1.0 / 24.0))
        frequencies.push_back (hz);

    return frequencies;
}

std::vector<VoicingMeter::CabinetRow> VoicingMeter::measureCabinets()
{
    std::vector<CabinetRow> rows;
    // 65536 samples of impulse response, in a vector twice that size for the in-place transform.
    constexpr int fftOrder = 16, fftSize = 1 << fftOrder;

    struct Cabinet
    {
        juce::String name;
        const void* data;
        int size;
    };

    std::vector<Cabinet> cabinets;

    for (const auto& cabinet : catalogue.getAmpCollection().factoryIrs)
        cabinets.push_back ({ cabinet->displayName, cabinet->data, cabinet->size });

    // Without factory cabinets each model brings its own embedded one.
    if (cabinets.empty())
    {
        for (const auto& amp : catalogue.getAmpCollection().amps)
        {
            auto name = amp->cabIr.irFileName;
            int size = 0;
            const auto* data = isEmbeddedResourceName (name) ? getEmbeddedResource (name, size) : nullptr;

            // Models sharing one embedded response are listed once, matched by data pointer.
            if (data != nullptr && std::none_of (cabinets.begin(), cabinets.end(), [data] (const auto& c) { return c.data == data; }))
                cabinets.push_back ({ amp->name + " (" + name + ")", data, size });
        }
    }

    for (const auto& cabinet : cabinets)
    {
        CabinetRow row;
        row.name = cabinet.name;

        // The same convolution settings as the cabinet stage: mono, untrimmed, normalised by JUCE.
        juce::dsp::Convolution convolution;
        convolution.prepare ({ sampleRate, (juce::uint32) blockSize, 1 });
        convolution.loadImpulseResponse (cabinet.data, (size_t) cabinet.size, juce::dsp::Convolution::Stereo::no,
                                         juce::dsp::Convolution::Trim::no, 0, juce::dsp::Convolution::Normalise::yes);

        juce::AudioBuffer<float> block (1, blockSize);
        auto processBlock = [&]
        {
            juce::dsp::AudioBlock<float> audio (block);
            convolution.process (juce::dsp::ProcessContextReplacing<float> (audio));
        };

        // The response loads in the background (slowly on a busy machine: wait for it, for ten
        // seconds at most); then its cross-fade passes.
        for (int i = 0; i < 500 && convolution.getCurrentIRSize() <= 1; ++i) // a unit impulse until then
        {
            block.clear();
            processBlock();
            juce::Thread::sleep (20);
        }

        // Thirty more silent blocks let the cross-fade to the loaded response finish.
        for (int i = 0; i < 30; ++i)
        {
            block.clear();
            processBlock();
        }

        std::vector<float> response ((size_t) fftSize * 2, 0.0f);

        // A unit impulse at the first sample, then silence, collects the first fftSize samples of
        // the response block by block.
        for (int position = 0; position < fftSize; position += blockSize)
        {
            block.clear();
            if (position == 0)
                block.setSample (0, 0, 1.0f);
            processBlock();
            std::copy (block.getReadPointer (0), block.getReadPointer (0) + blockSize, response.begin() + position);
        }

        juce::dsp::FFT fft (fftOrder);
        fft.performFrequencyOnlyForwardTransform (response.data(), true);

        // Averages power over the band, unlike averageSpectrum's sum; at 48 kHz, 1000 Hz covers
        // bins 1216 to 1532.
        auto levelAt = [&] (double hz) // mean power over +-1/6 octave, in dB
        {
            const auto from = juce::jmax (1, (int) (hz * std::pow (2.0, -1.0 / 6.0) * fftSize / sampleRate));
            const auto to = juce::jmin (fftSize / 2, juce::jmax (from, (int) (hz * std::pow (2.0, 1.0 / 6.0) * fftSize / sampleRate)));
            double power = 0.0;
            for (int k = from; k <= to; ++k)
                power += (double) response[(size_t) k] * response[(size_t) k];
            return (float) juce::Decibels::gainToDecibels (std::sqrt (power / (to - from + 1)), -200.0);
        };

        const auto frequencies = curveFrequencies();
        double reference = 0.0;
        int referenceCount = 0;

        for (auto hz : frequencies)
        {
            row.curve.push_back (levelAt (hz));

            // The reference level is the mean of the curve's dB points between 300 Hz and 3 kHz.
            if (hz >= 300.0 && hz <= 3000.0)
            {
                reference += row.curve.back();
                ++referenceCount;
            }
        }

        reference /= juce::jmax (1, referenceCount);

        // The low corner is the first point from the bottom within 3 dB of the reference; the high
        // corner is the first one from the top.
        for (size_t i = 0; i < frequencies.size(); ++i)
            if (row.curve[i] >= reference - 3.0)
            {
                row.lowCornerHz = (float) frequencies[i];
                break;
            }

        for (size_t i = frequencies.size(); i-- > 0;)
            if (row.curve[i] >= reference - 3.0)
            {
                row.highCornerHz = (float) frequencies[i];
                break;
            }

        // Level at 10 kHz relative to 1 kHz.
        row.tenKilohertzDecibels = levelAt (10000.0) - levelAt (1000.0);
        rows.push_back (std::move (row));
    }

    return rows;
}

// Standard deviation of the dB difference between 80 Hz and 8 kHz, so an overall level offset does
// not count: a curve 6 dB below another everywhere gives 0.
float VoicingMeter::shapeDifference (const CabinetRow& a, const CabinetRow& b)
{
    const auto frequencies = curveFrequencies();
    double sum = 0.0, squares = 0.0;
    int count = 0;

    for (size_t i = 0; i < frequencies.size() && i < a.curve.size() && i < b.curve.size(); ++i)
        if (frequencies[i] >= 80.0 && frequencies[i] <= 8000.0)
        {
            const auto d = (double) a.curve[i] - b.curve[i];
            sum += d;
            squares += d * d;
            ++count;
        }

    if (count == 0)
        return 0.0f;

    const auto mean = sum / count;
    // jmax keeps rounding from giving a tiny negative variance under the root.
    return (float) std::sqrt (juce::jmax (0.0, squares / count - mean * mean));
}

float VoicingMeter::integratedLoudness (const juce::AudioBuffer<float>& audio)
{
    const auto channels = audio.getNumChannels();
    // An integrated-loudness meter; a failed init reads as -200.
    auto* state = ebur128_init ((unsigned) juce::jmax (1, channels), (unsigned long) sampleRate, EBUR128_MODE_I);

    if (state == nullptr)
        return -200.0f;

    std::vector<float> interleaved ((size_t) (audio.getNumSamples() * channels));

    for (int n = 0; n < audio.getNumSamples(); ++n)
        for (int c = 0; c < channels; ++c)
            interleaved[(size_t) (n * channels + c)] = audio.getSample (c, n);

    double loudness = -HUGE_VAL;
    ebur128_add_frames_float (state, interleaved.data(), (size_t) audio.getNumSamples());
    ebur128_loudness_global (state, &loudness);
    ebur128_destroy (&state);
    // A non-finite result, such as for audio too short or quiet to measure, reads as -200.
    return std::isfinite (loudness) ? (float) loudness : -200.0f;
}

juce::AudioBuffer<float> VoicingMeter::render (int model, const juce::String& presetName,
                                               const juce::AudioBuffer<float>& input, double tailSeconds)
{
    int preset = -1;
    const auto& amps = catalogue.getAmpCollection().amps;

    // The preset is found by name among the model's factory presets; the last match wins, and no
    // match leaves -1 so the session keeps its current preset.
    if (model >= 0 && (size_t) model < amps.size())
        for (int p = 0; p < (int) amps[(size_t) model]->presets.size(); ++p)
            if (amps[(size_t) model]->presets[(size_t) p]->name == presetName && ! amps[(size_t) model]->presets[(size_t) p]->isUserPreset)
                preset = p;

    Session session (model, preset);
    // The output runs tailSeconds past the input, with silence fed after it.
    return session.run (input, input.getNumSamples() + (int) (tailSeconds * sampleRate));
}
