#pragma once

#include "engine/tree/BandTree.h"
#include "engine/tree/BandTreeLayout.h"
#include "engine/vector/QuadPair.h"

#include <array>
#include <cstring>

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

    /** The split gain of each quad: low-pass gain in stereo pair 0, high-pass gain in pair 1,
        as second sections use it and as shared quads lay out their two taps. */
    Pair feedback1, feedback2, splitGain;

    static ZENVAR_FORCE_INLINE PairDesign join (const QuadDesign& first, const QuadDesign& second) noexcept
    {
        return { Pair::join (first.feedback1, second.feedback1),
                 Pair::join (first.feedback2, second.feedback2),
                 Pair::join (first.splitGain, second.splitGain) };
    }
};

/** The design of a shared quad computed alone (quad 8): its coefficients in its lanes, and the
    gains of its taps as the wavefront lays the taps out, [low | high] of stereo pair 0 in the
    first quad and of stereo pair 1 in the second. */
template <typename Lanes>
struct SharedQuadDesign
{
    Float4 feedback1, feedback2;
    QuadPair<Lanes> tapGains;
};

/** The sample each stereo pair of a quad works on, pair 0 and pair 1. */
using QuadSamples = std::array<int, 2>;

/** The same designs for every sample, put into lanes once. */
template <typename Lanes>
class FixedDesigns
{
public:
    /** The wavefront asks these designs by quad and samples. */
    static constexpr bool isByStep = false;

    ZENVAR_FORCE_INLINE explicit FixedDesigns (const std::array<ButterworthDesign, numCrossovers>& designs) noexcept
    {
        std::array<QuadDesign, numCrossovers> crossoverDesigns;

        for (std::size_t c = 0; c < crossoverDesigns.size(); ++c)
            crossoverDesigns[c] = makeQuadDesign (designs[c].feedback1.getLane (0), designs[c].feedback2.getLane (0), designs[c].lowPassGain.getLane (0), designs[c].highPassGain.getLane (0));

        std::array<QuadDesign, BandTree::PackedSections::numQuads> quadDesigns;

        for (std::size_t quad = 0; quad < quadDesigns.size(); ++quad)
        {
            const auto& plan = bandTreeLayout::quadPlans[quad];
            quadDesigns[quad] = mixQuadDesigns (crossoverDesigns[static_cast<std::size_t> (plan[0].crossover)],
                                                crossoverDesigns[static_cast<std::size_t> (plan[1].crossover)]);
        }

        for (std::size_t pair = 0; pair < pairDesigns.size(); ++pair)
            pairDesigns[pair] = PairDesign<Lanes>::join (quadDesigns[2 * pair], quadDesigns[2 * pair + 1]);

        const auto& plan8 = bandTreeLayout::quadPlans[bandTreeLayout::split1AndAllPass3Shared];
        const auto& design8 = quadDesigns[bandTreeLayout::split1AndAllPass3Shared];
        quad8Design = { design8.feedback1, design8.feedback2,
                        QuadPair<Lanes>::join (crossoverDesigns[static_cast<std::size_t> (plan8[0].crossover)].splitGain,
                                               crossoverDesigns[static_cast<std::size_t> (plan8[1].crossover)].splitGain) };
    }

    /** Quad 8, the one shared quad computed alone. */
    ZENVAR_FORCE_INLINE const SharedQuadDesign<Lanes>& forQuad (std::size_t, QuadSamples) const noexcept { return quad8Design; }

    ZENVAR_FORCE_INLINE const PairDesign<Lanes>& forPair (std::size_t firstQuad, QuadSamples, QuadSamples) const noexcept
    {
        return pairDesigns[firstQuad / 2];
    }

private:
    std::array<PairDesign<Lanes>, BandTree::PackedSections::numQuads / 2> pairDesigns;
    SharedQuadDesign<Lanes> quad8Design;
};

/** Which of a ramp step's tables (BandTree::RampStepDesign) a pair of quads takes its designs from,
    and at which sample relative to the step: the first quad's level. Pairs whose first quad works
    on crossover 2 and whose second works on crossover 3 two levels deeper take the "2 and 3"
    designs, pairs on crossovers 1 and 3 four levels apart the "1 and 3" ones. */
enum class RampStepTable
{
    crossovers2And3,
    crossovers1And3,
    none
};

constexpr RampStepTable rampStepTableOf (const bandTreeLayout::PairPlan& first, const bandTreeLayout::PairPlan& second) noexcept
{
    if (first.crossover == 1 && second.crossover == 2 && second.level - first.level == 2)
        return RampStepTable::crossovers2And3;

    if (first.crossover == 0 && second.crossover == 2 && second.level - first.level == 4)
        return RampStepTable::crossovers1And3;

    return RampStepTable::none;
}

/** The table of the pair of quads starting with `firstQuad` (each quad on one level and crossover). */
constexpr RampStepTable rampStepTableOfPair (std::size_t firstQuad) noexcept
{
    if (! isUniform (firstQuad) || ! isUniform (firstQuad + 1))
        return RampStepTable::none;

    return rampStepTableOf (bandTreeLayout::quadPlans[firstQuad][0], bandTreeLayout::quadPlans[firstQuad + 1][0]);
}

/** The table of a quad computed alone, from its two stereo pairs. */
constexpr RampStepTable rampStepTableOfQuad (std::size_t quad) noexcept
{
    return rampStepTableOf (bandTreeLayout::quadPlans[quad][0], bandTreeLayout::quadPlans[quad][1]);
}

namespace detail
{
constexpr bool everyQuadHasARampStepTable()
{
    for (std::size_t firstQuad = 0; firstQuad + 1 < bandTreeLayout::split1AndAllPass3Shared; firstQuad += 2)
        if (rampStepTableOfPair (firstQuad) == RampStepTable::none)
            return false;

    return rampStepTableOfQuad (bandTreeLayout::split1AndAllPass3Shared) == RampStepTable::crossovers1And3;
}
} // namespace detail

static_assert (detail::everyQuadHasARampStepTable(), "the ramp steps' tables must serve every pair of quads and quad 8");

/** A ramp batch's designs as the wavefront's steps take them: at step t a pair of quads whose first
    quad is on level k reads entry t - k of its table, whose halves hold the designs of the samples
    its two levels work on. Each step's designs are then plain loads, as with fixed designs.

    The entries are built four samples at a time straight from the batch's rows: four consecutive
    designs of each crossover as a quad, joined and shuffled in lanes, so no value is computed,
    only moved. In the steps that fill and drain the tree, a half whose level has no sample reads
    the batch's margins or designs of other samples: finite values whose results are not kept. */
template <typename Lanes>
class RampStepDesigns
{
public:
    using Pair = QuadPair<Lanes>;
    using Entry = BandTree::RampStepDesign;

    /** The wavefront asks these designs by step (see Wavefront::designOfPair). */
    static constexpr bool isByStep = true;

    /** The sample of the first entry: the steps read from sample -(deepest level - 2), below
        which no table reaches. Entries run in groups of four from here. */
    static constexpr int firstSample = -4;

    ZENVAR_FORCE_INLINE RampStepDesigns (const DesignBatch& batch, Entry* entries) noexcept
        : entryOfSampleZero (entries - firstSample)
    {
        // The last step (numSamples + 4) reads entries up to sample numSamples + 4 - 0.
        const auto lastSample = batch.length + bandTreeLayout::numLevels - 2;

        for (int sample = firstSample; sample <= lastSample; sample += 4)
            buildFourEntries (batch, sample);
    }

    /** Quad 8: its coefficients, [crossover 1 | crossover 1 | crossover 3 | crossover 3], are
        the middle four lanes of the "1 and 3" pair's, and its taps' gains are that pair's split
        gains. */
    ZENVAR_FORCE_INLINE SharedQuadDesign<Lanes> forQuadAtStep (std::size_t quad, int t) const noexcept
    {
        const auto& entry = entryOfSampleZero[t - bandTreeLayout::quadPlans[quad][0].level];
        return { middleLanesOf (entry.feedback1Of1And3), middleLanesOf (entry.feedback2Of1And3), Pair::load (entry.splitGainOf1And3.data()) };
    }

    ZENVAR_FORCE_INLINE PairDesign<Lanes> forPairAtStep (std::size_t firstQuad, int t) const noexcept
    {
        const auto& entry = entryOfSampleZero[t - bandTreeLayout::quadPlans[firstQuad][0].level];

        if (rampStepTableOfPair (firstQuad) == RampStepTable::crossovers2And3)
            return { Pair::load (entry.feedback1Of2And3.data()), Pair::load (entry.feedback2Of2And3.data()), Pair::load (entry.splitGainOf2And3.data()) };

        return { Pair::load (entry.feedback1Of1And3.data()), Pair::load (entry.feedback2Of1And3.data()), Pair::load (entry.splitGainOf1And3.data()) };
    }

    /** The entries the constructor builds for a batch of `length` samples; BandTree::maxRampSteps
        must hold those of the longest. */
    static constexpr int numEntriesFor (int length) noexcept
    {
        return ((length + bandTreeLayout::numLevels - 2 - firstSample) / 4 + 1) * 4;
    }

private:
    /** Lanes 2 to 5 of a pair of quads: the second stereo pair of its first quad beside the first
        of its second. */
    static ZENVAR_FORCE_INLINE Float4 middleLanesOf (const std::array<Float4, 2>& pair) noexcept
    {
        Float4 quad;
        std::memcpy (&quad.lanes, reinterpret_cast<const float*> (pair.data()) + 2, sizeof (quad.lanes));
        return quad;
    }

    /** Four consecutive designs of one row of the batch (`row` is one of its coefficient arrays). */
    template <typename Row>
    static ZENVAR_FORCE_INLINE Float4 fourOf (const Row& row, int crossover, int firstSampleOfFour) noexcept
    {
        Float4 quad;
        std::memcpy (&quad.lanes, row.data() + DesignBatch::indexOf (crossover, firstSampleOfFour), sizeof (quad.lanes));
        return quad;
    }

    /** Four coefficients' quads of samples s..s+3 of one crossover and, beside them, of another
        crossover some samples earlier. */
    struct FourSamples
    {
        Float4 feedback1, feedback2, lowPassGain, highPassGain;

        static ZENVAR_FORCE_INLINE FourSamples of (const DesignBatch& batch, int crossover, int sample) noexcept
        {
            return { fourOf (batch.feedback1, crossover, sample), fourOf (batch.feedback2, crossover, sample),
                     fourOf (batch.lowPassGain, crossover, sample), fourOf (batch.highPassGain, crossover, sample) };
        }
    };

    ZENVAR_FORCE_INLINE void buildFourEntries (const DesignBatch& batch, int sample) const noexcept
    {
        const auto crossover2 = FourSamples::of (batch, 1, sample);
        const auto crossover3TwoBefore = FourSamples::of (batch, 2, sample - 2);
        const auto crossover1 = FourSamples::of (batch, 0, sample);
        const auto crossover3FourBefore = FourSamples::of (batch, 2, sample - 4);
        auto* entries = entryOfSampleZero + sample;

        buildEntry<0> (entries[0], crossover2, crossover3TwoBefore, crossover1, crossover3FourBefore);
        buildEntry<1> (entries[1], crossover2, crossover3TwoBefore, crossover1, crossover3FourBefore);
        buildEntry<2> (entries[2], crossover2, crossover3TwoBefore, crossover1, crossover3FourBefore);
        buildEntry<3> (entries[3], crossover2, crossover3TwoBefore, crossover1, crossover3FourBefore);
    }

    template <int lane>
    static ZENVAR_FORCE_INLINE void buildEntry (Entry& entry, const FourSamples& a, const FourSamples& b, const FourSamples& c, const FourSamples& d) noexcept
    {
        Pair::template broadcastLanes<lane> (a.feedback1, b.feedback1).store (entry.feedback1Of2And3.data());
        Pair::template broadcastLanes<lane> (a.feedback2, b.feedback2).store (entry.feedback2Of2And3.data());
        Pair::template pairsOfLanes<lane> (a.lowPassGain, a.highPassGain, b.lowPassGain, b.highPassGain).store (entry.splitGainOf2And3.data());

        Pair::template broadcastLanes<lane> (c.feedback1, d.feedback1).store (entry.feedback1Of1And3.data());
        Pair::template broadcastLanes<lane> (c.feedback2, d.feedback2).store (entry.feedback2Of1And3.data());
        Pair::template pairsOfLanes<lane> (c.lowPassGain, c.highPassGain, d.lowPassGain, d.highPassGain).store (entry.splitGainOf1And3.data());
    }

    Entry* entryOfSampleZero;
};

static_assert (RampStepDesigns<Float4>::numEntriesFor (DesignBatch::maxLength) <= BandTree::maxRampSteps);
static_assert (RampStepDesigns<Float4>::firstSample - 4 >= -DesignBatch::margin
                   && DesignBatch::maxLength + bandTreeLayout::numLevels - 2 + 3 < DesignBatch::maxLength + DesignBatch::margin,
               "the entries' reads of the batch must stay inside its rows' margins");

} // namespace zenvar
