/*
 * Measures the engine's band responses by feeding it one unit impulse on every channel, recording
 * each band's first channel over a power-of-two length, and taking each recording's spectrum with
 * a real FFT. The band spectra are added bin by bin as complex values, so the sum keeps their
 * phases. Band and sum spectra are then read at a logarithmic grid of frequencies, with magnitudes
 * interpolated between neighbouring bins and stored in dB. The engine must already be prepared,
 * because its block size, channel count, sample rate and crossovers are read from it.
 */
#include "tools/split/ResponseMeasurement.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>

namespace zenvar::split
{

namespace
{
using Spectrum = std::vector<std::complex<double>>;

/** Runs one impulse through the engine and collects each band's response, `length` samples long. */
std::array<std::vector<float>, SplitEngine::numBands> recordImpulseResponses (SplitEngine& engine, int length)
{
    std::array<std::vector<float>, SplitEngine::numBands> responses;
    const auto blockSize = engine.getMaxBlockSize();
    juce::AudioBuffer<float> input (engine.getNumChannels(), blockSize);
    auto bands = engine.createBandBuffers();

    for (auto& response : responses)
        response.reserve ((size_t) length);

    // Blocks are at most the engine's block size; the last one is shorter when `length` is not a
    // multiple of it.
    for (int done = 0; done < length; done += blockSize)
    {
        const auto numSamples = juce::jmin (blockSize, length - done);
        input.clear();

        // Only the first sample of the first block carries the impulse; later blocks are silence,
        // so the engine's state carries the tail.
        if (done == 0)
            for (int channel = 0; channel < input.getNumChannels(); ++channel)
                input.setSample (channel, 0, 1.0f);

        engine.process (input, numSamples, bands);

        // Only channel 0 of each band is recorded.
        for (size_t band = 0; band < responses.size(); ++band)
            responses[band].insert (responses[band].end(), bands[band].getReadPointer (0), bands[band].getReadPointer (0) + numSamples);
    }

    return responses;
}

Spectrum transform (const std::vector<float>& response, int order)
{
    const auto size = 1 << order;
    juce::dsp::FFT fft (order);
    // The real-only transform needs twice the FFT size in floats; the response must be no longer
    // than the FFT size.
    std::vector<float> data ((size_t) size * 2, 0.0f);
    std::copy (response.begin(), response.end(), data.begin());
    fft.performRealOnlyForwardTransform (data.data(), true);

    // Bins 0 to size / 2, DC to Nyquist, taken from the interleaved real and imaginary pairs.
    Spectrum spectrum ((size_t) size / 2 + 1);

    for (size_t bin = 0; bin < spectrum.size(); ++bin)
        spectrum[bin] = { data[bin * 2], data[bin * 2 + 1] };

    return spectrum;
}

/** The spectrum's magnitude at `hz`, interpolated between the two nearest bins, in dB. */
double magnitudeDecibelsAt (const Spectrum& spectrum, double hz, double binsPerHz)
{
    const auto position = hz * binsPerHz;
    // Capping `lower` at size - 2 keeps `lower + 1` inside the spectrum.
    const auto lower = juce::jlimit ((size_t) 0, spectrum.size() - 2, (size_t) position);
    const auto fraction = position - (double) lower;
    const auto magnitude = std::abs (spectrum[lower]) * (1.0 - fraction) + std::abs (spectrum[lower + 1]) * fraction;
    // Zero magnitude is floored at -240 dB instead of reaching log of zero.
    return 20.0 * std::log10 (std::max (magnitude, 1.0e-12));
}
} // namespace

BandResponses ResponseMeasurement::measure (SplitEngine& engine, int numPoints)
{
    jassert (numPoints >= 2);

    BandResponses result;
    result.sampleRate = engine.getSampleRate();
    result.crossoversHz = engine.getCrossoversHz();

    // At 48 kHz, log2 gives about 15.55, so order 16 and 65536 samples: more than one second, with
    // bins about 0.73 Hz apart.
    const auto order = (int) std::ceil (std::log2 (result.sampleRate));
    const auto size = 1 << order;
    const auto impulseResponses = recordImpulseResponses (engine, size);

    std::array<Spectrum, SplitEngine::numBands> spectra;
    Spectrum sum ((size_t) size / 2 + 1);

    for (size_t band = 0; band < spectra.size(); ++band)
    {
        spectra[band] = transform (impulseResponses[band], order);

        for (size_t bin = 0; bin < sum.size(); ++bin)
            sum[bin] += spectra[band][bin];
    }

    const auto binsPerHz = size / result.sampleRate;
    // The grid never runs past Nyquist, where the spectrum ends.
    const auto highest = std::min (highestHz, result.sampleRate * 0.5);

    for (int point = 0; point < numPoints; ++point)
    {
        // Geometric spacing: point 0 is lowestHz, the last point is `highest`, and each step
        // multiplies by the same ratio.
        const auto hz = lowestHz * std::pow (highest / lowestHz, point / (double) (numPoints - 1));
        result.frequenciesHz.push_back (hz);
        result.sumDecibels.push_back (magnitudeDecibelsAt (sum, hz, binsPerHz));

        for (size_t band = 0; band < spectra.size(); ++band)
            result.bandDecibels[band].push_back (magnitudeDecibelsAt (spectra[band], hz, binsPerHz));
    }

    return result;
}

} // namespace zenvar::split
