#include "tools/split/SumCheck.h"

#include "engine/vector/ExactlyEqual.h"

#include <algorithm>
#include <cmath>

namespace zenvar::split
{

namespace
{
/** tan (w) rounded to the nearest float, or to the float on the other side of the exact value. */
float faithfulTangent (float w, bool otherRounding) noexcept
{
    const auto exact = std::tan ((double) w);
    const auto nearest = (float) exact;

    if (! otherRounding)
        return nearest;

    return std::nextafter (nearest, (double) nearest < exact ? INFINITY : -INFINITY);
}

/** The tangents of `crossover`'s warped angle `w` in four consecutive rounding variants from
    `firstVariant`, one per lane. */
Float4 variantTangents (float w, int firstVariant, size_t crossover) noexcept
{
    Float4 tangents {};

    for (int lane = 0; lane < 4; ++lane)
        tangents.setLane (lane, faithfulTangent (w, ((firstVariant + lane) & (1 << crossover)) != 0));

    return tangents;
}

/** The engine's design from the tangents, as ButterworthDesign::compute() would give it had its
    own tangent come out so. */
ButterworthDesign designFromTangents (Float4 cutoffHz, Float4 tangents) noexcept
{
    const auto coefficients = DesignArithmetic::designFromTangent (tangents);
    return { cutoffHz, coefficients.feedback1, coefficients.feedback2, coefficients.lowPassGain, coefficients.highPassGain };
}

std::optional<double> energyRatioInDb (double numerator, double denominator)
{
    if (! (denominator > 0.0))
        return std::nullopt;

    // An exact match has no finite level; show it as the smallest double ratio instead.
    return 10.0 * std::log10 (std::max (numerator / denominator, std::numeric_limits<double>::min()));
}
} // namespace

void RoundingVariantAllPasses::prepare (double sampleRate, const std::array<float, numCrossovers>& crossoversHz)
{
    const auto rate = Float4::broadcast ((float) sampleRate);

    for (size_t crossover = 0; crossover < crossoversHz.size(); ++crossover)
    {
        const auto cutoff = Float4::broadcast (crossoversHz[crossover]);
        const auto w = DesignArithmetic::warpedAngle (cutoff, rate).getLane (0);

        for (size_t group = 0; group < groups.size(); ++group)
        {
            const auto tangents = variantTangents (w, (int) group * lanesPerGroup, crossover);
            auto& filter = groups[group][crossover];
            filter.applyAllPass (designFromTangents (cutoff, tangents));
            filter.reset();
        }
    }
}

std::array<float, RoundingVariantAllPasses::numVariants> RoundingVariantAllPasses::processSample (float input) noexcept
{
    std::array<float, numVariants> outputs;

    for (size_t group = 0; group < groups.size(); ++group)
    {
        auto signal = Float4::broadcast (input);

        for (auto& filter : groups[group])
            signal = filter.processAllPass (signal);

        for (int lane = 0; lane < lanesPerGroup; ++lane)
            outputs[group * lanesPerGroup + (size_t) lane] = signal.getLane (lane);
    }

    return outputs;
}

//==============================================================================
void SumCheck::prepare (int numChannels, double sampleRate, const std::array<float, numCrossovers>& crossoversHz)
{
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

            const auto expected = reference.exact.processSample ((double) in[sample]);
            errorEnergy += (sum - expected) * (sum - expected);
            signalEnergy += expected * expected;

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
    return energyRatioInDb (*std::max_element (floorEnergies.begin(), floorEnergies.end()), signalEnergy);
}

bool SumCheck::passes() const
{
    const auto errorDb = getErrorDb();

    if (! errorDb.has_value())
        return zenvar::exactlyEqual (errorEnergy, 0.0);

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
