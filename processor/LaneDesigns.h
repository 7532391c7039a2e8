#pragma once

#include "processor/BandTree.h"
#include "processor/BandTreeLayout.h"
#include "processor/QuadPair.h"

#include <array>

namespace zenvar
{

/* The crossover designs as the band tree's packed sections take them (see BandTreeLayout.h): a
   design per quad, two side by side per pair of quads, either fixed or sample by sample from a
   ramp batch. Used by the band tree only. */

using QuadDesign = BandTree::QuadDesign;

/** A design in the lanes of one quad, from its coefficients (with AVX the broadcasts are plain
    loads, so this is cheapest straight from memory). */
ZENVAR_FORCE_INLINE QuadDesign makeQuadDesign (float feedback1, float feedback2, float lowPassGain, float highPassGain) noexcept
{
    const auto low = Float4::broadcast (lowPassGain);
    const auto high = Float4::broadcast (highPassGain);
    return { Float4::broadcast (feedback1), Float4::broadcast (feedback2), low, high, firstPairs (low, high) };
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

/** The same designs for every sample, put into lanes once. */
template <typename Lanes>
class FixedDesigns
{
public:
    ZENVAR_FORCE_INLINE explicit FixedDesigns (const std::array<ButterworthDesign, numCrossovers>& designs) noexcept
    {
        std::array<QuadDesign, numCrossovers> quadDesigns;

        for (std::size_t c = 0; c < quadDesigns.size(); ++c)
            quadDesigns[c] = makeQuadDesign (designs[c].feedback1.getLane (0), designs[c].feedback2.getLane (0), designs[c].lowPassGain.getLane (0), designs[c].highPassGain.getLane (0));

        for (std::size_t quad = 0; quad < bandTreeLayout::quadPlans.size(); quad += 2)
            pairDesigns[quad / 2] = PairDesign<Lanes>::join (quadDesigns[static_cast<std::size_t> (bandTreeLayout::quadPlans[quad].crossover)],
                                                             quadDesigns[static_cast<std::size_t> (bandTreeLayout::quadPlans[quad + 1].crossover)]);
    }

    ZENVAR_FORCE_INLINE const PairDesign<Lanes>& forPair (std::size_t firstQuad, int, int) const noexcept { return pairDesigns[firstQuad / 2]; }

private:
    std::array<PairDesign<Lanes>, BandTree::PackedSections::numQuads / 2> pairDesigns;
};

/** A batch's designs: each quad takes its crossover's design for the sample its level works on,
    from the batch's designs put into lanes beforehand (`quadDesigns`, indexed like the batch). */
template <typename Lanes>
class BatchDesigns
{
public:
    ZENVAR_FORCE_INLINE BatchDesigns (const DesignBatch& batch, const QuadDesign* quadDesigns) noexcept
    {
        for (std::size_t quad = 0; quad < bandTreeLayout::quadPlans.size(); ++quad)
            designsOfQuad[quad] = quadDesigns + batch.indexOf (bandTreeLayout::quadPlans[quad].crossover, 0);
    }

    ZENVAR_FORCE_INLINE PairDesign<Lanes> forPair (std::size_t firstQuad, int firstSample, int secondSample) const noexcept
    {
        return PairDesign<Lanes>::join (designsOfQuad[firstQuad][firstSample], designsOfQuad[firstQuad + 1][secondSample]);
    }

    /** Puts every design of `batch` into lanes, into `quadDesigns`. */
    static ZENVAR_FORCE_INLINE void prepare (const DesignBatch& batch, QuadDesign* quadDesigns) noexcept
    {
        for (std::size_t i = 0; i < batch.indexOf (numCrossovers, 0); ++i)
            quadDesigns[i] = makeQuadDesign (batch.feedback1[i], batch.feedback2[i], batch.lowPassGain[i], batch.highPassGain[i]);
    }

private:
    /** Each quad's crossover's designs, sample by sample. */
    std::array<const QuadDesign*, BandTree::PackedSections::numQuads> designsOfQuad;
};

} // namespace zenvar
