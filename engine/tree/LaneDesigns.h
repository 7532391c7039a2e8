#pragma once

#include "engine/tree/BandTree.h"
#include "engine/tree/BandTreeLayout.h"
#include "engine/vector/QuadPair.h"

#include <array>

namespace zenvar
{

/* The crossover designs as the band tree's packed sections take them (see BandTreeLayout.h): a
   design per quad, two side by side per pair of quads, either fixed or sample by sample from a
   ramp batch. Used by the band tree only. */

using QuadDesign = BandTree::QuadDesign;

/** One crossover's design in all lanes of a quad, from its coefficients (with AVX the broadcasts
    are plain loads, so this is cheapest straight from memory). */
ZENVAR_FORCE_INLINE QuadDesign makeQuadDesign (float feedback1, float feedback2, float lowPassGain, float highPassGain) noexcept
{
    const auto low = Float4::broadcast (lowPassGain);
    const auto high = Float4::broadcast (highPassGain);
    return { Float4::broadcast (feedback1), Float4::broadcast (feedback2), low, high, pairsFrom (low, high) };
}

/** The design of a quad whose two stereo pairs work on different crossovers or samples: `first`
    in pair 0, `second` in pair 1. */
ZENVAR_FORCE_INLINE QuadDesign mixQuadDesigns (const QuadDesign& first, const QuadDesign& second) noexcept
{
    const auto low = pairsFrom (first.lowPassGain, second.lowPassGain);
    const auto high = pairsFrom (first.highPassGain, second.highPassGain);
    return { pairsFrom (first.feedback1, second.feedback1), pairsFrom (first.feedback2, second.feedback2), low, high, pairsFrom (low, high) };
}

/** True when both stereo pairs of `quad` work on one crossover and one sample. */
constexpr bool isUniform (std::size_t quad) noexcept
{
    const auto& plan = bandTreeLayout::quadPlans[quad];
    return plan[0].level == plan[1].level && plan[0].crossover == plan[1].crossover;
}

/** The designs of the two quads of a pair, side by side. */
template <typename Lanes>
struct PairDesign
{
    using Pair = QuadPair<Lanes>;

    Pair feedback1, feedback2, lowPassGain, highPassGain, splitGain;

    static ZENVAR_FORCE_INLINE PairDesign join (const QuadDesign& first, const QuadDesign& second) noexcept
    {
        return { Pair::join (first.feedback1, second.feedback1),
                 Pair::join (first.feedback2, second.feedback2),
                 Pair::join (first.lowPassGain, second.lowPassGain),
                 Pair::join (first.highPassGain, second.highPassGain),
                 Pair::join (first.splitGain, second.splitGain) };
    }
};

/** The sample each stereo pair of a quad works on, pair 0 and pair 1. */
using QuadSamples = std::array<int, 2>;

/** The same designs for every sample, put into lanes once. */
template <typename Lanes>
class FixedDesigns
{
public:
    ZENVAR_FORCE_INLINE explicit FixedDesigns (const std::array<ButterworthDesign, numCrossovers>& designs) noexcept
    {
        std::array<QuadDesign, numCrossovers> crossoverDesigns;

        for (std::size_t c = 0; c < crossoverDesigns.size(); ++c)
            crossoverDesigns[c] = makeQuadDesign (designs[c].feedback1.getLane (0), designs[c].feedback2.getLane (0), designs[c].lowPassGain.getLane (0), designs[c].highPassGain.getLane (0));

        for (std::size_t quad = 0; quad < quadDesigns.size(); ++quad)
        {
            const auto& plan = bandTreeLayout::quadPlans[quad];
            quadDesigns[quad] = mixQuadDesigns (crossoverDesigns[static_cast<std::size_t> (plan[0].crossover)],
                                                crossoverDesigns[static_cast<std::size_t> (plan[1].crossover)]);
        }

        for (std::size_t pair = 0; pair < pairDesigns.size(); ++pair)
            pairDesigns[pair] = PairDesign<Lanes>::join (quadDesigns[2 * pair], quadDesigns[2 * pair + 1]);
    }

    ZENVAR_FORCE_INLINE const QuadDesign& forQuad (std::size_t quad, QuadSamples) const noexcept { return quadDesigns[quad]; }

    ZENVAR_FORCE_INLINE const PairDesign<Lanes>& forPair (std::size_t firstQuad, QuadSamples, QuadSamples) const noexcept
    {
        return pairDesigns[firstQuad / 2];
    }

private:
    std::array<QuadDesign, BandTree::PackedSections::numQuads> quadDesigns;
    std::array<PairDesign<Lanes>, BandTree::PackedSections::numQuads / 2> pairDesigns;
};

/** A batch's designs: each stereo pair takes its crossover's design for the sample its level works
    on, from the batch's designs put into lanes beforehand (`quadDesigns`, indexed like the
    batch). */
template <typename Lanes>
class BatchDesigns
{
public:
    ZENVAR_FORCE_INLINE BatchDesigns (const DesignBatch& batch, const QuadDesign* quadDesigns) noexcept
    {
        for (int c = 0; c < numCrossovers; ++c)
            designsOfCrossover[static_cast<std::size_t> (c)] = quadDesigns + batch.indexOf (c, 0);
    }

    ZENVAR_FORCE_INLINE QuadDesign forQuad (std::size_t quad, QuadSamples samples) const noexcept
    {
        const auto& plan = bandTreeLayout::quadPlans[quad];
        const auto& first = designsOfCrossover[static_cast<std::size_t> (plan[0].crossover)][samples[0]];

        if (isUniform (quad))
            return first;

        return mixQuadDesigns (first, designsOfCrossover[static_cast<std::size_t> (plan[1].crossover)][samples[1]]);
    }

    ZENVAR_FORCE_INLINE PairDesign<Lanes> forPair (std::size_t firstQuad, QuadSamples first, QuadSamples second) const noexcept
    {
        return PairDesign<Lanes>::join (forQuad (firstQuad, first), forQuad (firstQuad + 1, second));
    }

    /** Puts every design of `batch` into lanes, into `quadDesigns`. */
    static ZENVAR_FORCE_INLINE void prepare (const DesignBatch& batch, QuadDesign* quadDesigns) noexcept
    {
        for (std::size_t i = 0; i < batch.indexOf (numCrossovers, 0); ++i)
            quadDesigns[i] = makeQuadDesign (batch.feedback1[i], batch.feedback2[i], batch.lowPassGain[i], batch.highPassGain[i]);
    }

private:
    /** Each crossover's designs in lanes, sample by sample. */
    std::array<const QuadDesign*, numCrossovers> designsOfCrossover;
};

} // namespace zenvar
