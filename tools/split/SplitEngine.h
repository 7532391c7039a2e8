#pragma once

#include "engine/parameters/CrossoverParameters.h"
#include "engine/splitter/BandSplitter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace zenvar::split
{

/** The plug-in's engine splitting a signal into its four bands in one pass: band k is what a
    Zenvar instance with only band k on gives, sample for sample (a zero may differ in sign), at
    the crossovers its parameters hold, with the same start from silence and the same fresh start
    after a block that brought a NaN or an infinity into the filters. [one thread at a time] */
class SplitEngine
{
public:
    static constexpr int numBands = zenvar::numBands;

    /** One buffer per band, each with the engine's channel count. */
    using BandBuffers = std::array<juce::AudioBuffer<float>, numBands>;

    /** For `numChannels` (1 or 2) at `sampleRate`, in blocks of at most `maxBlockSize` samples,
        at the crossovers' defaults until applyCrossovers(). */
    SplitEngine (int numChannels, double sampleRate, int maxBlockSize);

    /** Sets the crossovers (Hz, 20..20000) as a fresh instance's parameters take them (each
        through its normalised value) and starts the filters afresh, from silence. Called before
        the first block. */
    void applyCrossovers (const std::array<double, numCrossovers>& crossoversHz);

    /** Splits the first `numSamples` (at most the block size) of `input`; band k's signal lands
        in bands[k]. */
    void process (const juce::AudioBuffer<float>& input, int numSamples, BandBuffers& bands) noexcept;

    /** Allocates band buffers of the engine's channel count and block size. */
    BandBuffers createBandBuffers() const;

    /** The crossovers in use (Hz), as the plug-in maps them from its parameters' values. */
    const std::array<float, numCrossovers>& getCrossoversHz() const noexcept { return crossoversInUseHz; }

    int getNumChannels() const noexcept { return numChannels; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }

private:
    int numChannels;
    double sampleRate;
    int maxBlockSize;
    BandSplitter splitter;
    std::array<float, numCrossovers> crossoversInUseHz {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplitEngine)
};

} // namespace zenvar::split
