/*
 * Synthesises a fixed stereo demo track in double precision and returns it as float. render clears
 * a buffer, then the bass, chord and drum functions pass short voice lambdas to a Renderer, which
 * adds each one sample by sample at a gain and pan. The drums draw noise from one seeded
 * juce::Random, so the signal repeats exactly only while the calls keep their order. The finished
 * mix is scaled to a -1 dBFS peak.
 */
#include "tools/split/DemoSignal.h"

#include <cmath>

namespace zenvar::split
{

namespace
{
// Half a second a beat is 120 beats per minute, so a four-beat bar lasts 2 s and the eight seconds
// hold the four bars of the progression.
constexpr double secondsPerBeat = 0.5;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

double noteToHz (int midiNote)
{
    // Equal-tempered, with note 69 at 440 Hz: note 57 gives 220 Hz, and bass note 33 gives 55 Hz.
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

/** Renders into the stereo buffer at the given pan (-1 left .. +1 right), with equal-power panning. */
class Renderer
{
public:
    Renderer (juce::AudioBuffer<double>& target, double rate)
        : buffer (target)
        , sampleRate (rate)
    {
    }

    template <typename Voice>
    void add (double startSeconds, double lengthSeconds, double gain, double pan, Voice&& voice)
    {
        // Rounded to whole samples; the loop bound cuts off any voice that runs past the buffer's
        // end.
        const auto first = (int) std::lround (startSeconds * sampleRate);
        const auto count = (int) std::lround (lengthSeconds * sampleRate);
        // Maps pan -1..+1 onto 0..pi/2, so the squared gains always sum to gain squared: pan 0
        // gives 0.707 on each side, and pan 0.35 gives about 0.49 left and 0.87 right.
        const auto angle = (pan + 1.0) * juce::MathConstants<double>::pi * 0.25;
        const double gains[] = { gain * std::cos (angle), gain * std::sin (angle) };

        for (int i = 0; i < count && first + i < buffer.getNumSamples(); ++i)
        {
            const auto value = voice ((double) i / sampleRate, lengthSeconds);

            for (int channel = 0; channel < 2; ++channel)
                buffer.addSample (channel, first + i, value * gains[channel]);
        }
    }

private:
    juce::AudioBuffer<double>& buffer;
    double sampleRate;
};

/** Attack, exponential decay, and a short release at the note's end, so nothing clicks. */
double envelope (double t, double length, double attack, double decayTime, double release)
{
    // Linear rise over `attack` and linear fall over the last `release` seconds: a 0.24 s note at
    // t = 0.23 s with a 0.02 s release has fall 0.5.
    const auto rise = std::min (1.0, t / attack);
    const auto fall = std::min (1.0, std::max (0.0, (length - t) / release));
    return rise * fall * std::exp (-t / decayTime);
}

/** A band-limited tone: `harmonics` partials falling as 1/n^rolloff. */
double tone (double phase, int harmonics, double rolloff)
{
    auto value = 0.0;

    for (int n = 1; n <= harmonics; ++n)
        value += std::sin (phase * n) / std::pow ((double) n, rolloff);

    return value;
}

struct Chord
{
    int bassNote;
    std::array<int, 3> notes;
};

const std::array<Chord, 4> progression { {
    { 33, { 57, 60, 64 } }, // A minor
    { 29, { 57, 60, 65 } }, // F major
    { 36, { 55, 60, 64 } }, // C major
    { 31, { 55, 59, 62 } }, // G major
} };

void addBassLine (Renderer& renderer)
{
    // Root, octave and fifth in eighth notes.
    const int pattern[] = { 0, 0, 12, 0, 7, 0, 12, 7 };

    for (size_t bar = 0; bar < progression.size(); ++bar)
        for (int step = 0; step < 8; ++step)
        {
            const auto hz = noteToHz (progression[bar].bassNote + pattern[step]);
            // Steps are eighth notes: bar 1, step 3 starts at (4 + 1.5) × 0.5 = 2.75 s, and each
            // 0.24 s note ends just before the next step 0.25 s later.
            const auto start = ((double) bar * 4.0 + step * 0.5) * secondsPerBeat;

            auto pluck = [hz] (double t, double length)
            {
                return envelope (t, length, 0.004, 0.18, 0.02) * tone (twoPi * hz * t, 14, 1.0);
            };

            renderer.add (start, 0.24, 0.30, 0.0, pluck);
        }
}

void addChords (Renderer& renderer)
{
    const double pans[] = { -0.6, 0.1, 0.6 };
    const double detune[] = { 0.998, 1.0, 1.002 };

    for (size_t bar = 0; bar < progression.size(); ++bar)
        for (size_t voice = 0; voice < 3; ++voice)
        {
            const auto hz = noteToHz (progression[bar].notes[voice]) * detune[voice];

            auto pad = [hz] (double t, double length)
            {
                const auto vibrato = 1.0 + 0.003 * std::sin (twoPi * 5.0 * t);
                return envelope (t, length, 0.08, 3.0, 0.15) * tone (twoPi * hz * vibrato * t, 8, 1.6);
            };

            // Each pad lasts its whole 2 s bar, so the last one ends exactly at eight seconds.
            renderer.add ((double) bar * 4.0 * secondsPerBeat, 4.0 * secondsPerBeat, 0.07, pans[voice], pad);
        }
}

void addDrums (Renderer& renderer, juce::Random& random)
{
    // 8 / 0.5 gives 16 beats: kicks on the even ones, snares on the odd ones, and two hi-hats on
    // each.
    const auto beats = (int) (DemoSignal::lengthInSeconds / secondsPerBeat);

    for (int beat = 0; beat < beats; ++beat)
    {
        const auto start = beat * secondsPerBeat;

        if (beat % 2 == 0)
        {
            // The phase's derivative is 45 + 105·exp(-t/0.03) Hz, which is 150 Hz at the start and
            // settles toward 45 Hz.
            auto kick = [] (double t, double length)
            {
                // A sine falling from 150 Hz to 45 Hz: the phase is the integral of that sweep.
                const auto phase = twoPi * (45.0 * t + (150.0 - 45.0) * 0.03 * (1.0 - std::exp (-t / 0.03)));
                return envelope (t, length, 0.001, 0.12, 0.02) * std::sin (phase);
            };

            renderer.add (start, 0.35, 0.55, 0.0, kick);
        }
        else
        {
            auto snare = [&random, lowPassed = 0.0] (double t, double length) mutable
            {
                lowPassed += 0.5 * ((random.nextDouble() * 2.0 - 1.0) - lowPassed);
                const auto body = 0.5 * std::sin (twoPi * 190.0 * t) * std::exp (-t / 0.04);
                return envelope (t, length, 0.001, 0.07, 0.02) * (lowPassed + body);
            };

            renderer.add (start, 0.25, 0.30, 0.0, snare);
        }

        for (int eighth = 0; eighth < 2; ++eighth)
        {
            // True on the second eighth of beats 3, 7, 11 and 15, the last beat of each bar.
            const auto isOpen = beat % 4 == 3 && eighth == 1;
            auto hiHat = [&random, isOpen, previous = 0.0] (double t, double length) mutable
            {
                // The difference of white noise leans it towards the top of the spectrum.
                const auto noise = random.nextDouble() * 2.0 - 1.0;
                const auto bright = noise - previous;
                previous = noise;
                return envelope (t, length, 0.0005, isOpen ? 0.09 : 0.018, 0.01) * bright;
            };

            renderer.add (start + eighth * secondsPerBeat * 0.5, isOpen ? 0.24 : 0.08, isOpen ? 0.10 : 0.13, 0.35, hiHat);
        }
    }
}
} // namespace

//==============================================================================
juce::AudioBuffer<float> DemoSignal::render (double sampleRate)
{
    // At 44100 Hz this is 352800 samples; it must start cleared because the Renderer only adds
    // into it.
    juce::AudioBuffer<double> mix (2, (int) std::lround (lengthInSeconds * sampleRate));
    mix.clear();
    juce::Random random (0x5a656e76);
    Renderer renderer (mix, sampleRate);

    addBassLine (renderer);
    addChords (renderer);
    addDrums (renderer, random);

    // One factor for both channels, taken from the louder channel's peak, keeps the stereo
    // balance; 10^(-1/20) is about 0.891.
    const auto peak = std::max (mix.getMagnitude (0, 0, mix.getNumSamples()), mix.getMagnitude (1, 0, mix.getNumSamples()));
    const auto targetPeak = std::pow (10.0, -1.0 / 20.0);

    juce::AudioBuffer<float> result (2, mix.getNumSamples());

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < mix.getNumSamples(); ++i)
            result.setSample (channel, i, (float) (mix.getSample (channel, i) * targetPeak / peak));

    return result;
}

} // namespace zenvar::split
