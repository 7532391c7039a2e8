#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>

namespace zenvar::test
{

/** What the DAW tests give a host and expect back: the generated file they import, the exports
    they read, and the band the plug-in should have made of the file. */

/** Writes `buffer` as a 32-bit float WAV file at `sampleRate`; false when it cannot. */
bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

/** The audio of a WAV file, or an empty buffer when it cannot be read. */
juce::AudioBuffer<float> readWav (const juce::File& file);

/** Band `band` (1 to 4) of `input` as the plug-in splits it at `crossoversHz`, computed by the
    reference splitter from the same normalised values a host sends. */
juce::AudioBuffer<float> splitBand (const juce::AudioBuffer<float>& input, const std::array<float, 3>& crossoversHz, int band, double sampleRate);

/** The geometric centre of band `band` at the default crossovers. Band 1 starts at 20 Hz, the
    bottom of the crossover range; band 4 reaches up to the Nyquist frequency. */
double getDefaultBandCentreHz (int band, double sampleRate);

} // namespace zenvar::test
