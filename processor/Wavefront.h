#pragma once

#include "processor/BandTree.h"
#include "processor/BandTreeLayout.h"
#include "processor/LaneDesigns.h"
#include "processor/QuadPair.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace zenvar
{

/** Runs the band tree over the frames of one run, one step per call of step(). */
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

    /** Level k works on sample t - k at step t: the levels fill in over the first steps and
        drain over the last, and in between all six run side by side. */
    ZENVAR_FORCE_INLINE void run (int numSamplesInRun) noexcept
    {
        numSamples = numSamplesInRun;
        const auto numSteps = numSamples + bandTreeLayout::numLevels - 1;
        const auto fillEnd = std::min (bandTreeLayout::numLevels - 1, numSteps);
        int t = 0;

        for (; t < fillEnd; ++t)
            step<false> (t, std::max (0, t - numSamples + 1), t);

        for (; t < numSamples; ++t)
            step<true> (t, 0, bandTreeLayout::numLevels - 1);

        for (; t < numSteps; ++t)
            step<false> (t, t - numSamples + 1, bandTreeLayout::numLevels - 1);

        if (newer != &sections.delay1)
            std::swap (sections.delay1, sections.delay2);
    }

private:
    /** The band tree: one step of the quads whose levels lie from `firstLevel` to `lastLevel`.
        What each quad takes is what the quad above it produced in the step before. */
    template <bool allLevels>
    ZENVAR_FORCE_INLINE void step (int t, int firstLevel, int lastLevel) noexcept
    {
        const auto levelRuns = [=] (int level)
        { return allLevels || (firstLevel <= level && level <= lastLevel); };

        const auto frame = levelRuns (0) ? input[t].channels : std::array<float, 2> {};
        const auto inputQuad = Float4::fromLanes (frame[0], frame[1], 0.0f, 0.0f);

        // Quads 0-1: the input, and [band 1 below crossover 1 | the rest above it].
        // Quads 2-3: [band 2 below crossover 2 | bands 3 and 4 above it], and band 1 through the
        //            all-pass at crossover 2 ([high + low | 0]).
        // Quads 4-9: the taps of the shared recursions that feed them.
        const auto in01 = Pair::join (inputQuad, secondOutputs[0].getFirst());
        const auto in23 = Pair::join (secondOutputs[2].getFirst(), sumOfPairs (secondOutputs[0].getSecond()));
        const auto in45 = firstPairTaps[0];
        const auto in67 = firstPairTaps[1];
        const auto in89 = Pair::join (secondPairTaps[0].getSecond(), secondPairTaps[1].getFirst());

        advanceShared<allLevels> (0, in01, t, levelRuns, firstPairTaps[0], secondPairTaps[0]);
        advanceShared<allLevels> (2, in23, t, levelRuns, firstPairTaps[1], secondPairTaps[1]);
        secondOutputs[0] = advanceSecond<allLevels> (4, in45, t, levelRuns);
        secondOutputs[1] = advanceSecond<allLevels> (6, in67, t, levelRuns);
        secondOutputs[2] = advanceSecond<allLevels> (8, in89, t, levelRuns);

        if (levelRuns (bandTreeLayout::numLevels - 1))
            writeBands (t - (bandTreeLayout::numLevels - 1));

        std::swap (newer, older);
    }

    /** The designs for quads `quad` and `quad` + 1 at step t. In the steps that fill and drain
        the tree a quad whose level has no sample takes any sample of the run: its results are
        not kept. */
    template <bool allLevels>
    ZENVAR_FORCE_INLINE decltype (auto) designsOfPair (std::size_t quad, int t) const noexcept
    {
        const auto sampleOf = [=] (std::size_t q)
        {
            const auto sample = t - bandTreeLayout::quadPlans[q].level;
            return allLevels ? sample : std::clamp (sample, 0, numSamples - 1);
        };

        return designs.forPair (quad, sampleOf (quad), sampleOf (quad + 1));
    }

    /** Shared recursions: both taps of each, as [low | high] of its pair in `firstTaps` (for the
        recursions in the first stereo pairs) and `secondTaps` (second pairs). */
    template <bool allLevels, typename LevelRuns>
    ZENVAR_FORCE_INLINE void advanceShared (std::size_t quad, Pair x, int t, const LevelRuns& levelRuns, Pair& firstTaps, Pair& secondTaps) noexcept
    {
        const auto& design = designsOfPair<allLevels> (quad, t);
        const auto d1 = Pair::load (&(*newer)[quad]);
        const auto d2 = Pair::load (&(*older)[quad]);
        const auto v = SectionArithmetic::recursion (x, d1, d2, design.feedback1, design.feedback2);
        const auto low = SectionArithmetic::output (v, d1, d2, Pair::broadcast (2.0f), design.lowPassGain);
        const auto high = SectionArithmetic::output (v, d1, d2, Pair::broadcast (-2.0f), design.highPassGain);
        update<allLevels> (quad, d1, d2, v, levelRuns);
        firstTaps = Pair::firstPairsOf (low, high);
        secondTaps = Pair::secondPairsOf (low, high);
    }

    /** Second sections: in each quad a low-pass beside a high-pass. */
    template <bool allLevels, typename LevelRuns>
    ZENVAR_FORCE_INLINE Pair advanceSecond (std::size_t quad, Pair x, int t, const LevelRuns& levelRuns) noexcept
    {
        const auto& design = designsOfPair<allLevels> (quad, t);
        const auto d1 = Pair::load (&(*newer)[quad]);
        const auto d2 = Pair::load (&(*older)[quad]);
        const auto v = SectionArithmetic::recursion (x, d1, d2, design.feedback1, design.feedback2);
        update<allLevels> (quad, d1, d2, v, levelRuns);
        return SectionArithmetic::output (v, d1, d2, Pair::pairs (2.0f, -2.0f), design.splitGain);
    }

    /** The delays move on: the new value goes where the older delay was, and after the step the
        two arrays swap roles (see step()), which saves storing the newer delay again. In the
        steps that fill and drain the tree, a quad whose level has no sample keeps its delays:
        they are stored swapped, so that the arrays' swap puts them back. */
    template <bool allLevels, typename LevelRuns>
    ZENVAR_FORCE_INLINE void update (std::size_t quad, Pair d1, Pair d2, Pair v, const LevelRuns& levelRuns) noexcept
    {
        if (allLevels)
        {
            v.store (&(*older)[quad]);
            return;
        }

        const auto keepOrAdvance = [&] (std::size_t q, Float4 delay1, Float4 delay2, Float4 newValue)
        {
            if (levelRuns (bandTreeLayout::quadPlans[q].level))
            {
                (*older)[q] = newValue;
                return;
            }

            (*older)[q] = delay1;
            (*newer)[q] = delay2;
        };

        keepOrAdvance (quad, d1.getFirst(), d2.getFirst(), v.getFirst());
        keepOrAdvance (quad + 1, d1.getSecond(), d2.getSecond(), v.getSecond());
    }

    /** An all-pass from its cascades' outputs [low | high]: [high + low | 0], the order of the
        definition's sum, and zero for the idle pair it feeds. */
    static ZENVAR_FORCE_INLINE Float4 sumOfPairs (Float4 lowAndHigh) noexcept
    {
        const Float4::Mask firstPairOnly { -1, -1, 0, 0 };
        const auto sums = secondPairs (lowAndHigh, lowAndHigh) + lowAndHigh;
        return Float4::fromBits (sums.toBits() & firstPairOnly);
    }

    /** Bands 1 and 2 are all-passes' sums, bands 3 and 4 the last split's two outputs. */
    ZENVAR_FORCE_INLINE void writeBands (int sample) noexcept
    {
        const auto band2AllPass = secondOutputs[1].getFirst();
        const auto band1AllPass = secondOutputs[1].getSecond();
        const auto bands12 = secondPairs (band1AllPass, band2AllPass) + firstPairs (band1AllPass, band2AllPass);
        const auto bands34 = secondOutputs[2].getSecond();
        auto* samples = output[sample].samples.data();
        std::memcpy (samples, &bands12, sizeof (bands12));
        std::memcpy (samples + 4, &bands34, sizeof (bands34));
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

    // What the quads produced in the last step: the taps of the shared recursions in the first
    // and in the second stereo pairs of quads 0-1 and 2-3, and the outputs of quads 4-9.
    std::array<Pair, 2> firstPairTaps {};
    std::array<Pair, 2> secondPairTaps {};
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
