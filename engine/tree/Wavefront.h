#pragma once

#include "engine/tree/BandTree.h"
#include "engine/tree/BandTreeLayout.h"
#include "engine/tree/LaneDesigns.h"
#include "engine/vector/QuadPair.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

namespace zenvar
{

/** Runs the band tree over the frames of one run (BandTree::process), on pairs of quads in
    `Lanes` (Float4, or Float8 in code compiled for AVX) and quad 8 on four lanes. The quads are
    named in BandTreeLayout.h.

    Level k of the tree works on sample t - k at step t: the levels fill in over the first steps
    and drain over the last, and in between all six run side by side. Every quad takes what the
    quads above it produced in the step before, so within a step no instruction waits for another.
*/
template <typename Lanes, typename Designs>
class Wavefront
{
public:
    using Pair = QuadPair<Lanes>;
    using Quads = std::array<Float4, BandTree::PackedSections::numQuads>;

    ZENVAR_FORCE_INLINE Wavefront (BandTree::PackedSections& packedSections, const Designs& runDesigns, const StereoFrame* runInput, BandFrame* runOutput) noexcept
        : sections (packedSections)
        , designs (runDesigns)
        , input (runInput)
        , output (runOutput)
    {
    }

    ZENVAR_FORCE_INLINE void run (int numSamplesInRun) noexcept
    {
        constexpr auto deepestLevel = bandTreeLayout::numLevels - 1;
        numSamples = numSamplesInRun;
        const auto numSteps = numSamples + deepestLevel;
        int t = 0;

        for (; t < std::min (deepestLevel, numSteps); ++t)
            step<false> (t, std::max (0, t - numSamples + 1), t);

        for (; t < numSamples; ++t)
            step<true> (t, 0, deepestLevel);

        for (; t < numSteps; ++t)
            step<false> (t, t - numSamples + 1, deepestLevel);

        if (newer != &sections.delay1)
            std::swap (sections.delay1, sections.delay2);
    }

private:
    /** The band tree: one step of the recursions whose levels lie from `first` to `last` (all of
        them when `allLevels`). */
    template <bool allLevels>
    ZENVAR_FORCE_INLINE void step (int t, int first, int last) noexcept
    {
        firstLevel = first;
        lastLevel = last;

        const auto frame = runs<allLevels> (0) ? input[t].channels : std::array<float, 2> {};
        const auto inputQuad = Float4::fromLanes (frame[0], frame[1], 0.0f, 0.0f);

        using namespace bandTreeLayout;

        // The wiring between the quads. Each route is named once, and the static_assert beside it
        // proves it against the tree's shape and packing (BandTreeLayout.h), so a change to either
        // that the wiring does not follow stops the build.
        //
        // Shared quads 0-1: band 1's all-pass at crossover 2 and the split at crossover 2 read the
        // split at crossover 1; band 2's all-pass at crossover 3 and the split at crossover 3 read
        // the split at crossover 2, stereo pair for stereo pair.
        constexpr auto feedOf0 = split1Second, feedOf1 = split2Second;
        static_assert (isFedBy (allPass2AndSplit2Shared, feedOf0) && isFedBy (allPass3AndSplit3Shared, feedOf1));
        const auto in01 = Pair::join (outputOf<feedOf0>(), outputOf<feedOf1>());

        // Shared quad 8: the split at crossover 1 reads the input, band 1's all-pass at crossover 3
        // the sum (high + low) of band 1's all-pass at crossover 2.
        constexpr auto allPassFeedOf8 = band1AllPass2Second;
        static_assert (isFedByInputAndAllPass (split1AndAllPass3Shared, allPassFeedOf8));
        const auto allPass2Cascades = outputOf<allPassFeedOf8>();
        const auto in8 = firstPairs (inputQuad, secondPairs (allPass2Cascades, allPass2Cascades) + allPass2Cascades);

        // The second sections read the taps the shared quads gave in the step before: take them
        // before the shared quads advance and overwrite them.
        const auto in23 = tapsInto<band1AllPass2Second>();
        const auto in45 = tapsInto<split2Second>();
        const auto in67 = tapsInto<split1Second>();

        advanceShared<allLevels> (allPass2AndSplit2Shared, in01, t);
        advanceShared<allLevels> (split1AndAllPass3Shared, in8, t);
        secondOutputsFrom<band1AllPass2Second>() = advanceSecond<allLevels> (band1AllPass2Second, in23, t);
        secondOutputsFrom<split2Second>() = advanceSecond<allLevels> (split2Second, in45, t);
        secondOutputsFrom<split1Second>() = advanceSecond<allLevels> (split1Second, in67, t);

        if (runs<allLevels> (bandTreeLayout::numLevels - 1))
            writeBands (t - (bandTreeLayout::numLevels - 1));

        std::swap (newer, older);
    }

    template <bool allLevels>
    ZENVAR_FORCE_INLINE bool runs (int level) const noexcept
    {
        return allLevels || (firstLevel <= level && level <= lastLevel);
    }

    /** The sample each stereo pair of `quad` works on at step t. In the steps that fill and drain
        the tree a pair whose level has no sample takes any sample of the run: its results are
        not kept. */
    template <bool allLevels>
    ZENVAR_FORCE_INLINE QuadSamples samplesOf (std::size_t quad, int t) const noexcept
    {
        QuadSamples samples;

        for (std::size_t pair = 0; pair < samples.size(); ++pair)
        {
            const auto sample = t - bandTreeLayout::quadPlans[quad][pair].level;
            samples[pair] = allLevels ? sample : std::clamp (sample, 0, numSamples - 1);
        }

        return samples;
    }

    /** The design of quad 8, or of the pair of quads starting with `quad`, at step t: by step
        where the designs are laid out by step (a ramp's), else by the samples the quads work on. */
    template <bool allLevels>
    ZENVAR_FORCE_INLINE decltype (auto) designOfQuad (std::size_t quad, int t) const noexcept
    {
        if constexpr (Designs::isByStep)
            return designs.forQuadAtStep (quad, t);
        else
            return designs.forQuad (quad, samplesOf<allLevels> (quad, t));
    }

    template <bool allLevels>
    ZENVAR_FORCE_INLINE decltype (auto) designOfPair (std::size_t quad, int t) const noexcept
    {
        if constexpr (Designs::isByStep)
            return designs.forPairAtStep (quad, t);
        else
            return designs.forPair (quad, samplesOf<allLevels> (quad, t), samplesOf<allLevels> (quad + 1, t));
    }

    /** Shared recursions, both taps of each: quads 0 and 1 together, or quad 8 alone. */
    template <bool allLevels, typename Input>
    ZENVAR_FORCE_INLINE void advanceShared (std::size_t quad, Input x, int t) noexcept
    {
        // Both taps' sums side by side first, [low | high] of each stereo pair, then the gains:
        // each product is the tap's output, and the shuffled layout needs one gain vector.
        if constexpr (std::is_same_v<Input, Float4>)
        {
            const auto& design = designOfQuad<allLevels> (quad, t);
            const auto d1 = (*newer)[quad];
            const auto d2 = (*older)[quad];
            const auto v = SectionArithmetic::recursion (x, d1, d2, design.feedback1, design.feedback2);
            const auto low = SectionArithmetic::outputBeforeGain (v, d1, d2, Float4::broadcast (2.0f));
            const auto high = SectionArithmetic::outputBeforeGain (v, d1, d2, Float4::broadcast (-2.0f));
            update<allLevels> (quad, d1, d2, v);
            sharedTaps8 = Pair::join (firstPairs (low, high), secondPairs (low, high)) * design.tapGains;
        }
        else
        {
            // One gain vector serves both stereo pairs of a quad: both work on one design.
            static_assert (isUniform (bandTreeLayout::allPass2AndSplit2Shared) && isUniform (bandTreeLayout::allPass3AndSplit3Shared));
            const auto& design = designOfPair<allLevels> (quad, t);
            const auto d1 = Pair::load (&(*newer)[quad]);
            const auto d2 = Pair::load (&(*older)[quad]);
            const auto v = SectionArithmetic::recursion (x, d1, d2, design.feedback1, design.feedback2);
            const auto low = SectionArithmetic::outputBeforeGain (v, d1, d2, Pair::broadcast (2.0f));
            const auto high = SectionArithmetic::outputBeforeGain (v, d1, d2, Pair::broadcast (-2.0f));
            update<allLevels> (quad, d1, d2, v);
            sharedTaps01First = Pair::firstPairsOf (low, high) * design.splitGain;
            sharedTaps01Second = Pair::secondPairsOf (low, high) * design.splitGain;
        }
    }

    /** Second sections: in each quad a low-pass beside a high-pass. */
    template <bool allLevels>
    ZENVAR_FORCE_INLINE Pair advanceSecond (std::size_t quad, Pair x, int t) noexcept
    {
        const auto& design = designOfPair<allLevels> (quad, t);
        const auto d1 = Pair::load (&(*newer)[quad]);
        const auto d2 = Pair::load (&(*older)[quad]);
        const auto v = SectionArithmetic::recursion (x, d1, d2, design.feedback1, design.feedback2);
        update<allLevels> (quad, d1, d2, v);
        return SectionArithmetic::output (v, d1, d2, Pair::pairs (2.0f, -2.0f), design.splitGain);
    }

    /** The delays move on: the new value goes where the older delay was, and after the step the
        two arrays swap roles (see step()), which saves storing the newer delay again. */
    template <bool allLevels>
    ZENVAR_FORCE_INLINE void update (std::size_t quad, Pair d1, Pair d2, Pair v) noexcept
    {
        if (allLevels)
        {
            v.store (&(*older)[quad]);
            return;
        }

        update<false> (quad, d1.getFirst(), d2.getFirst(), v.getFirst());
        update<false> (quad + 1, d1.getSecond(), d2.getSecond(), v.getSecond());
    }

    /** As above for one quad. In the steps that fill and drain the tree a stereo pair whose level
        has no sample keeps its delays: they are stored swapped, so that the arrays' swap puts
        them back. */
    template <bool allLevels>
    ZENVAR_FORCE_INLINE void update (std::size_t quad, Float4 d1, Float4 d2, Float4 v) noexcept
    {
        if (allLevels)
        {
            (*older)[quad] = v;
            return;
        }

        const auto& plan = bandTreeLayout::quadPlans[quad];
        const auto runsFirst = runs<false> (plan[0].level);
        const auto runsSecond = runs<false> (plan[1].level);
        (*older)[quad] = pairsFrom (runsFirst ? v : d1, runsSecond ? v : d1);
        (*newer)[quad] = pairsFrom (runsFirst ? d1 : d2, runsSecond ? d1 : d2);
    }

    /** Bands 1 and 2 are all-passes' sums (high + low, as CrossoverFilter adds them), bands 3 and
        4 the last split's two outputs. */
    ZENVAR_FORCE_INLINE void writeBands (int sample) noexcept
    {
        using namespace bandTreeLayout;
        constexpr auto band1Quad = band1AllPass3Second, band2Quad = band2AllPass3Second, bands34Quad = split3Second;
        static_assert (bandsComeFrom (band1Quad, band2Quad, bands34Quad));
        const auto band1AllPass = outputOf<band1Quad>();
        const auto band2AllPass = outputOf<band2Quad>();
        const auto bands12 = secondPairs (band1AllPass, band2AllPass) + firstPairs (band1AllPass, band2AllPass);
        const auto bands34 = outputOf<bands34Quad>();
        auto* samples = output[sample].samples.data();
        std::memcpy (samples, &bands12, sizeof (bands12));
        std::memcpy (samples + 4, &bands34, sizeof (bands34));
    }

    /** What the pair of second-section quads starting with `firstQuad` reads: [low | high] taps of
        one stereo pair of the shared quads, the pair the layout places their first sections in.
        Quads 2-3 and 4-5 read pairs 0 and 1 of quads 0-1 (quad 0's in the first quad, quad 1's
        in the second); quads 6-7 read pairs 0 and 1 of quad 8. */
    template <bandTreeLayout::Quad firstQuad>
    ZENVAR_FORCE_INLINE Pair tapsInto() const noexcept
    {
        using namespace bandTreeLayout;
        constexpr auto second = static_cast<Quad> (firstQuad + 1);

        if constexpr (firstQuad == split1Second)
        {
            static_assert (takesTapsOf (firstQuad, split1AndAllPass3Shared, 0) && takesTapsOf (second, split1AndAllPass3Shared, 1));
            return sharedTaps8;
        }
        else
        {
            constexpr auto sourcePair = firstQuad == band1AllPass2Second ? 0 : 1;
            static_assert (takesTapsOf (firstQuad, allPass2AndSplit2Shared, sourcePair) && takesTapsOf (second, allPass3AndSplit3Shared, sourcePair));
            return sourcePair == 0 ? sharedTaps01First : sharedTaps01Second;
        }
    }

    /** The outputs of the pair of second-section quads that starts with `firstQuad`, as the last
        step left them. */
    template <bandTreeLayout::Quad firstQuad>
    ZENVAR_FORCE_INLINE Pair& secondOutputsFrom() noexcept
    {
        constexpr auto offset = firstQuad - bandTreeLayout::band1AllPass2Second;
        static_assert (offset % 2 == 0 && offset / 2 < 3, "second-section quads compute in pairs 2-3, 4-5 and 6-7");
        return secondOutputs[offset / 2];
    }

    /** The output of second-section quad `quad` in the last step. */
    template <bandTreeLayout::Quad quad>
    ZENVAR_FORCE_INLINE Float4 outputOf() noexcept
    {
        constexpr auto offset = quad - bandTreeLayout::band1AllPass2Second;
        auto& pair = secondOutputsFrom<static_cast<bandTreeLayout::Quad> (quad - offset % 2)>();
        return offset % 2 == 0 ? pair.getFirst() : pair.getSecond();
    }

    BandTree::PackedSections& sections;

    /** The delays one and two samples back: sections.delay1 and delay2 before the first step,
        swapping roles at every step. */
    Quads* newer = &sections.delay1;
    Quads* older = &sections.delay2;

    const Designs& designs;
    const StereoFrame* input;
    BandFrame* output;
    int numSamples = 0;
    int firstLevel = 0;
    int lastLevel = 0;

    // What the quads produced in the last step: the taps of the shared quads 0-1 (per quad,
    // [low | high] of its first and of its second stereo pair), both taps of shared quad 8 (laid out as quads 6-7 read them), and the
    // outputs of the second-section quads 2-7 (see secondOutputsFrom()).
    Pair sharedTaps01First {};
    Pair sharedTaps01Second {};
    Pair sharedTaps8 {};
    std::array<Pair, 3> secondOutputs {};
};

template <typename Lanes, typename Designs>
ZENVAR_FORCE_INLINE void runWavefront (BandTree::PackedSections& sections, const Designs& designs, const StereoFrame* input, BandFrame* output, int numSamples) noexcept
{
    // A local copy, so that the compiler need not fear the output overwriting the state.
    auto local = sections;
    Wavefront<Lanes, Designs> (local, designs, input, output).run (numSamples);
    sections = local;
}

} // namespace zenvar
