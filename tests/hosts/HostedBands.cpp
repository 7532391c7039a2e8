/*
 * Files and expected bands for the host tests: WAV writing and reading go through JUCE's WAV
 * format, and the expected band comes from the reference splitter set up the way the plug-in would
 * be.
 */
#include "hosts/HostedBands.h"

#include "engine/parameters/CrossoverParameters.h"
#include "engine/splitter/ReferenceBandSplitter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace zenvar::test
{

bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, (unsigned int) buffer.getNumChannels(), 32, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The true argument lets the reader delete the input stream when opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    // Reads every channel from sample 0; a reader that yields no samples gives an empty buffer.
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

juce::AudioBuffer<float> splitBand (const juce::AudioBuffer<float>& input, const std::array<float, 3>& crossoversHz, int band, double sampleRate)
{
    zenvar::ReferenceBandSplitter splitter;

    // Each crossover goes through the normalised mapping and back, so the splitter uses the
    // frequency the plug-in derives from a host's value, with any rounding of that mapping
    // included.
    for (int i = 0; i < 3; ++i)
        splitter.setCrossoverTarget (i, zenvar::normalisedToFrequency (zenvar::frequencyToNormalised (crossoversHz[(size_t) i], i)));

    splitter.prepare (sampleRate);
    juce::AudioBuffer<float> output (input);
    // Bands are numbered from 1 but the splitter's indices from 0: band 1 keeps index 0 only, and
    // the other three are silenced.
    splitter.process (output.getArrayOfWritePointers(), output.getNumChannels(), output.getNumSamples(), [band] (int index)
                      { return index == band - 1; });
    return output;
}

double getDefaultBandCentreHz (int band, double sampleRate)
{
    const auto crossoversHz = zenvar::getDefaultCrossoversHz();
    const std::array<double, 5> edges { 20.0, crossoversHz[0], crossoversHz[1], crossoversHz[2], sampleRate / 2.0 };
    // band must be 1 to 4: band 1 spans edges 0 and 1, giving sqrt (20 × first crossover); band 4
    // at 48 kHz gives sqrt (third crossover × 24000).
    return std::sqrt (edges[(size_t) band - 1] * edges[(size_t) band]);
}

} // namespace zenvar::test
