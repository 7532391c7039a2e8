/*
 * The spectrum is built once in the constructor and kept as one power value per bin;
 * getPowerBetween sums the bins of a range, and getLevelRelativeTo turns the ratio of two such
 * sums into decibels. getResidualDecibels works on the samples directly, with no FFT, comparing
 * the energy of a difference with a reference's energy.
 */
#include "hosts/FrequencyPowerMeter.h"

#include <juce_dsp/juce_dsp.h>

namespace zenvar::test
{
namespace
{
constexpr int fftOrder = 15;
// 32768 samples, so at 48 kHz each bin is 48000 / 32768, about 1.46 Hz, wide.
constexpr int frameLength = 1 << fftOrder;
} // namespace

FrequencyPowerMeter::FrequencyPowerMeter (const juce::AudioBuffer<float>& signal, double sampleRate)
    : power (frameLength / 2 + 1, 0.0)
    , binWidthHz (sampleRate / frameLength)
{
    juce::dsp::FFT fft (fftOrder);
    juce::dsp::WindowingFunction<float> window (frameLength, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<float> frame (2 * frameLength);

    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
    {
        // Frames advance half a frame at a time and a tail shorter than a frame is skipped: 192000
        // samples give starts 0 to 147456, ten frames per channel. A signal shorter than one frame
        // leaves every bin at zero.
        for (int start = 0; start + frameLength <= signal.getNumSamples(); start += frameLength / 2)
        {
            // The FFT works in the whole doubled buffer, so the upper half must be cleared before
            // each frame.
            std::fill (frame.begin(), frame.end(), 0.0f);
            std::copy_n (signal.getReadPointer (channel, start), frameLength, frame.begin());
            window.multiplyWithWindowingTable (frame.data(), frameLength);
            fft.performRealOnlyForwardTransform (frame.data(), true);

            // With only non-negative frequencies requested, bin k comes back as the real and
            // imaginary pair at 2k and 2k + 1, for bins 0 to frameLength / 2.
            for (size_t bin = 0; bin < power.size(); ++bin)
                power[bin] += (double) frame[2 * bin] * frame[2 * bin] + (double) frame[2 * bin + 1] * frame[2 * bin + 1];
        }
    }
}

double FrequencyPowerMeter::getPowerBetween (double lowHz, double highHz) const
{
    double sum = 0.0;

    for (size_t bin = 0; bin < power.size(); ++bin)
        if (const auto hz = (double) bin * binWidthHz; lowHz <= hz && hz < highHz)
            sum += power[bin];

    return sum;
}

double FrequencyPowerMeter::getLevelRelativeTo (const FrequencyPowerMeter& reference, double lowHz, double highHz) const
{
    // Both sums cover the same bins, so equal bin widths, and so equal sample rates, are needed
    // for the ratio to mean anything.
    return 10.0 * std::log10 (getPowerBetween (lowHz, highHz) / reference.getPowerBetween (lowHz, highHz));
}

double getResidualDecibels (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, const juce::AudioBuffer<float>& reference)
{
    jassert (a.getNumChannels() == b.getNumChannels() && a.getNumSamples() == b.getNumSamples());
    double residual = 0.0, energy = 0.0;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
    {
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const double difference = (double) a.getSample (channel, i) - b.getSample (channel, i);
            residual += difference * difference;
            energy += (double) reference.getSample (channel, i) * reference.getSample (channel, i);
        }
    }

    return 10.0 * std::log10 (residual / energy);
}

} // namespace zenvar::test
