#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace zenvar::split
{

/** The demonstration signal zenvar-split can write for itself: eight seconds of music-like
    material at 120 beats per minute that reaches every band: a plucked bass line (band A), a kick
    drum, soft chords (bands B and C), and snare and hi-hat noise bursts (bands C and D). The
    same signal comes out every time. [any thread] */
class DemoSignal
{
public:
    static constexpr double lengthInSeconds = 8.0;
    static constexpr double defaultSampleRate = 44100.0;

    /** Renders the signal in stereo at `sampleRate`, peaking at -1 dBFS. */
    static juce::AudioBuffer<float> render (double sampleRate = defaultSampleRate);
};

} // namespace zenvar::split
