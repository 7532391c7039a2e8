/*
 * Accumulates, over a whole file, how far the per-sample sum of the four bands lies from the exact
 * all-pass response, beside the error of each single-precision rounding variant against that same
 * response. prepare() must run first: it sizes the per-channel references, and addBlock() only
 * visits channels that prepare() created. addBlock() feeds each channel's input through both
 * references in step with the bands, so the references' filter state must see the blocks in order.
 * The dB getters and passes() only read the sums.
 */
#include "tools/split/SumCheck.h"

#include "engine/vector/ExactlyEqual.h"

#include <algorithm>
#include <cmath>

namespace zenvar::split
{

namespace
{
// Gives nothing for a zero or NaN denominator, which is why the test is negated rather than
// written as denominator <= 0.
std::optional<double> energyRatioInDb (double numerator, double denominator)
{
    if (! (denominator > 0.0))
        return std::nullopt;

    // An exact match has no finite level; show it as the smallest double ratio instead.
    return 10.0 * std::log10 (std::max (numerator / denominator, std::numeric_limits<double>::min()));
}
} // namespace

void SumCheck::prepare (int numChannels, double sampleRate, const std::array<float, numCrossovers>& crossoversHz)
{
    // Replaces every channel with default-constructed references, so a second prepare() starts
    // from fresh filter state.
    references.assign ((size_t) numChannels, {});

    for (auto& channel : references)
    {
        channel.exact.prepare (sampleRate, crossoversHz);
        channel.singlePrecision.prepare (sampleRate, crossoversHz);
    }

    floorEnergies.fill (0.0);
    errorEnergy = signalEnergy = 0.0;
}

void SumCheck::addBlock (const juce::AudioBuffer<float>& input, const SplitEngine::BandBuffers& bands, int numSamples)
{
    for (size_t channel = 0; channel < references.size(); ++channel)
    {
        auto& reference = references[channel];
        const auto* in = input.getReadPointer ((int) channel);

        for (int sample = 0; sample < numSamples; ++sample)
        {
            auto sum = 0.0;

            for (const auto& band : bands)
                sum += (double) band.getSample ((int) channel, sample);

            // The exact response of the double input is the target for both the band sum and every
            // variant, and its energy is the denominator of every ratio.
            const auto expected = reference.exact.processSample ((double) in[sample]);
            errorEnergy += (sum - expected) * (sum - expected);
            signalEnergy += expected * expected;

            // One call advances all rounding variants by this sample; each variant's error is
            // measured against the same exact output.
            const auto variantOutputs = reference.singlePrecision.processSample (in[sample]);

            for (size_t variant = 0; variant < floorEnergies.size(); ++variant)
            {
                const auto floorError = (double) variantOutputs[variant] - expected;
                floorEnergies[variant] += floorError * floorError;
            }
        }
    }
}

std::optional<double> SumCheck::getErrorDb() const
{
    return energyRatioInDb (errorEnergy, signalEnergy);
}

std::optional<double> SumCheck::getFloorDb() const
{
    // The floor is the worst variant, i.e. the one with the largest error energy. It shares the
    // denominator with getErrorDb(), so both have a value or neither does.
    return energyRatioInDb (*std::max_element (floorEnergies.begin(), floorEnergies.end()), signalEnergy);
}

bool SumCheck::passes() const
{
    const auto errorDb = getErrorDb();

    // A silent input gives no ratio; it passes only when the bands summed to exactly zero error.
    if (! errorDb.has_value())
        return zenvar::exactlyEqual (errorEnergy, 0.0);

    // Example: floor at -120 dB passes errors up to -117 dB; -116 dB fails.
    return *errorDb <= *getFloorDb() + marginAboveFloorDb;
}

juce::String SumCheck::describe() const
{
    const auto errorDb = getErrorDb();

    if (! errorDb.has_value())
        return juce::String ("check: the input is silent, so there is no signal to compare the band sum with; the bands are ")
               + (zenvar::exactlyEqual (errorEnergy, 0.0) ? "silent too" : "NOT silent");

    const auto floorDb = *getFloorDb();
    const auto verdict = passes() ? juce::String ("the split is at the floor of single precision")
                                  : "the split lies " + juce::String (*errorDb - floorDb, 1) + " dB ABOVE that floor";

    return "check: sum of the 4 bands vs the exact all-pass response of the input: error " + juce::String (*errorDb, 1)
           + " dB relative to the signal; the same filters in single precision: " + juce::String (floorDb, 1)
           + " dB at worst; " + verdict;
}

} // namespace zenvar::split
