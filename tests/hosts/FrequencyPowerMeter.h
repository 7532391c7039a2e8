#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace zenvar::test
{

/** The power spectrum of a signal as a level meter sees it: Hann-windowed frames of 32768 samples
    overlapping by half, their squared magnitudes summed over frames and channels. Comparing two
    spectra of signals of the same length band by band gives the level of one relative to the other
    in that band. */
class FrequencyPowerMeter
{
public:
    FrequencyPowerMeter (const juce::AudioBuffer<float>& signal, double sampleRate);

    /** The summed power of the bins whose centre frequency lies in [lowHz, highHz). */
    double getPowerBetween (double lowHz, double highHz) const;

    /** The level of this spectrum relative to `reference` in [lowHz, highHz), in dB. */
    double getLevelRelativeTo (const FrequencyPowerMeter& reference, double lowHz, double highHz) const;

private:
    std::vector<double> power;
    double binWidthHz;
};

/** The energy of a - b relative to the energy of `reference`, in dB (minus infinity when a and b
    are equal). All three must have the same size. */
double getResidualDecibels (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, const juce::AudioBuffer<float>& reference);

} // namespace zenvar::test
