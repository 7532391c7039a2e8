#include "tools/split/SplitEngine.h"

#include "engine/vector/ExactlyEqual.h"

namespace zenvar::split
{

SplitEngine::SplitEngine (int channels, double rate, int blockSize)
    : numChannels (channels)
    , sampleRate (rate)
    , maxBlockSize (blockSize)
{
    applyCrossovers (getDefaultCrossoversHz<double>());
}

void SplitEngine::applyCrossovers (const std::array<double, numCrossovers>& crossoversHz)
{
    for (int index = 0; index < numCrossovers; ++index)
    {
        // As an instance's audio callback takes a crossover parameter set by its host: only a
        // value other than the parameter's default reaches the splitter, in Hz as the parameter
        // maps it.
        const auto normalised = frequencyToNormalised ((float) crossoversHz[(size_t) index], index);
        const auto defaultNormalised = frequencyToNormalised (parameterTable[(size_t) index].defaultValue, index);

        if (! exactlyEqual (normalised, defaultNormalised))
            splitter.setCrossoverTarget (index, normalisedToFrequency (normalised));
    }

    // The filters start from silence with the crossovers in place, as in an instance whose
    // crossover ramps have run out on silence.
    splitter.prepare (sampleRate);

    for (int index = 0; index < numCrossovers; ++index)
        crossoversInUseHz[(size_t) index] = splitter.getCrossoverTarget (index);
}

void SplitEngine::process (const juce::AudioBuffer<float>& input, int numSamples, BandBuffers& bands) noexcept
{
    jassert (numSamples <= maxBlockSize && input.getNumChannels() >= numChannels);
    BandSplitter::BandOutputs outputs {};

    for (size_t band = 0; band < bands.size(); ++band)
        outputs[band] = bands[band].getArrayOfWritePointers();

    splitter.writeBands (input.getArrayOfReadPointers(), numChannels, numSamples, outputs);

    // As the plug-in does after such a block: filters that a NaN or an infinity reached would
    // spoil every later block, so they start afresh.
    if (! splitter.hasFiniteState())
        splitter.prepare (sampleRate);
}

SplitEngine::BandBuffers SplitEngine::createBandBuffers() const
{
    BandBuffers bands;

    for (auto& band : bands)
        band.setSize (numChannels, maxBlockSize);

    return bands;
}

} // namespace zenvar::split
