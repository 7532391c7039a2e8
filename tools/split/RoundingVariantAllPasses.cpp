#include "tools/split/RoundingVariantAllPasses.h"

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

} // namespace zenvar::split
