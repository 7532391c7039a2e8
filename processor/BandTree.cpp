#include "BandTree.h"

#include "processor/Float8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if ZENVAR_HAS_AVX_LANES
    #include <cpuid.h>
#endif

namespace zenvar
{

namespace
{
using Quads = std::array<Float4, BandTree::PackedSections::numQuads>;

//==============================================================================
/* The packing.

   Each recursion below is one second-order section on a stereo pair of lanes. The ten quads
   (four lanes: two pairs) of the packed state hold them level by level; "shared" recursions are
   the first sections of a low-pass and a high-pass fed the same input, both taps taken from them:

   level  crossover  quad  lanes 0-1 (pair 0)                   lanes 2-3 (pair 1)
   0      1          0     shared: band1LowPass1 / highPass1     idle (zero input, stays zero)
   1      1          1     band1LowPass1, 2nd section            highPass1, 2nd section
   2      2          2     shared: band1AllPass2's cascades      shared: band2LowPass2 / highPass2
   3      2          3     band1AllPass2 low, 2nd section        band1AllPass2 high, 2nd section
                     4     band2LowPass2, 2nd section            highPass2, 2nd section
   4      3          5     shared: band2AllPass3's cascades      shared: band3LowPass3 / band4HighPass3
                     6     shared: band1AllPass3's cascades      idle (zero input, stays zero)
   5      3          7     band2AllPass3 low, 2nd section        band2AllPass3 high, 2nd section
                     8     band3LowPass3, 2nd section            band4HighPass3, 2nd section
                     9     band1AllPass3 low, 2nd section        band1AllPass3 high, 2nd section

   Lanes never mix: every lane runs exactly the operations, in the same order, that its section
   runs in the nine-filter definition (SectionArithmetic), and a shared recursion is the same
   computation that both sections of the definition repeat, so no packing can change a bit. With
   eight lanes, neighbouring quads of one level (3-4, 5-6, 7-8) share an instruction. */

constexpr int numLevels = 6;

/** Where each filter's sections live: quad and pair of the first and second section of each
    cascade it uses. */
struct SectionPlace
{
    int quad = -1;
    int pair = 0;
};

struct NodePlaces
{
    FilterKind kind;
    int crossover;
    std::array<SectionPlace, 2> low, high;
};

constexpr std::array<NodePlaces, BandTree::numNodes> nodePlaces { {
    /* band1LowPass1  */ { FilterKind::lowPass, 0, { { { 0, 0 }, { 1, 0 } } }, {} },
    /* band1AllPass2  */ { FilterKind::allPass, 1, { { { 2, 0 }, { 3, 0 } } }, { { { 2, 0 }, { 3, 1 } } } },
    /* band1AllPass3  */ { FilterKind::allPass, 2, { { { 6, 0 }, { 9, 0 } } }, { { { 6, 0 }, { 9, 1 } } } },
    /* highPass1      */ { FilterKind::highPass, 0, {}, { { { 0, 0 }, { 1, 1 } } } },
    /* band2LowPass2  */ { FilterKind::lowPass, 1, { { { 2, 1 }, { 4, 0 } } }, {} },
    /* band2AllPass3  */ { FilterKind::allPass, 2, { { { 5, 0 }, { 7, 0 } } }, { { { 5, 0 }, { 7, 1 } } } },
    /* highPass2      */ { FilterKind::highPass, 1, {}, { { { 2, 1 }, { 4, 1 } } } },
    /* band3LowPass3  */ { FilterKind::lowPass, 2, { { { 5, 1 }, { 8, 0 } } }, {} },
    /* band4HighPass3 */ { FilterKind::highPass, 2, {}, { { { 5, 1 }, { 8, 1 } } } },
} };

//==============================================================================
/** Pairs of two quads: [first pair of a | first pair of b] and [second pair of a | second of b]. */
ZENVAR_FORCE_INLINE Float4 firstPairs (Float4 a, Float4 b) noexcept { return { __builtin_shufflevector (a.lanes, b.lanes, 0, 1, 4, 5) }; }
ZENVAR_FORCE_INLINE Float4 secondPairs (Float4 a, Float4 b) noexcept { return { __builtin_shufflevector (a.lanes, b.lanes, 2, 3, 6, 7) }; }

/** What the tree's levels need of a lane type: Float4 (one quad) or Float8 (two neighbouring
    quads). */
template <typename Lanes>
struct QuadLanes;

template <>
struct QuadLanes<Float4>
{
    static constexpr int numQuads = 1;

    static ZENVAR_FORCE_INLINE Float4 load (const Float4* quads) noexcept { return quads[0]; }
    static ZENVAR_FORCE_INLINE void store (Float4* quads, Float4 value) noexcept { quads[0] = value; }
    static ZENVAR_FORCE_INLINE Float4 getQuad (Float4 value, int) noexcept { return value; }
    static ZENVAR_FORCE_INLINE Float4 broadcast (float value) noexcept { return Float4::broadcast (value); }

    /** `first` in the first pair of every quad, `second` in the second. */
    static ZENVAR_FORCE_INLINE Float4 pairs (float first, float second) noexcept { return Float4::fromLanes (first, first, second, second); }
};

#if ZENVAR_HAS_AVX_LANES
template <>
struct QuadLanes<Float8>
{
    static constexpr int numQuads = 2;

    static ZENVAR_FORCE_INLINE Float8 load (const Float4* quads) noexcept { return Float8::fromQuads (quads[0], quads[1]); }

    static ZENVAR_FORCE_INLINE void store (Float4* quads, Float8 value) noexcept
    {
        quads[0] = value.getFirstQuad();
        quads[1] = value.getSecondQuad();
    }

    static ZENVAR_FORCE_INLINE Float4 getQuad (Float8 value, int index) noexcept { return index == 0 ? value.getFirstQuad() : value.getSecondQuad(); }
    static ZENVAR_FORCE_INLINE Float8 broadcast (float value) noexcept { return Float8::broadcast (value); }

    static ZENVAR_FORCE_INLINE Float8 pairs (float first, float second) noexcept
    {
        return { Float8::Lanes { first, first, second, second, first, first, second, second } };
    }
};
#endif

//==============================================================================
/** One crossover's design, broadcast into the lane patterns the packed sections use. */
template <typename Lanes>
struct LaneDesign
{
    Lanes feedback1, feedback2, lowPassGain, highPassGain;

    /** The low-pass gain in the first pair of every quad, the high-pass gain in the second. */
    Lanes splitGain;

    static ZENVAR_FORCE_INLINE LaneDesign make (float feedback1, float feedback2, float lowPassGain, float highPassGain) noexcept
    {
        using L = QuadLanes<Lanes>;
        return { L::broadcast (feedback1), L::broadcast (feedback2), L::broadcast (lowPassGain), L::broadcast (highPassGain), L::pairs (lowPassGain, highPassGain) };
    }
};

ZENVAR_FORCE_INLINE const LaneDesign<Float4>& toFourLanes (const LaneDesign<Float4>& design) noexcept { return design; }

#if ZENVAR_HAS_AVX_LANES
ZENVAR_FORCE_INLINE LaneDesign<Float4> toFourLanes (const LaneDesign<Float8>& design) noexcept
{
    return { design.feedback1.getFirstQuad(), design.feedback2.getFirstQuad(), design.lowPassGain.getFirstQuad(), design.highPassGain.getFirstQuad(), design.splitGain.getFirstQuad() };
}
#endif

/** The same designs for every sample. */
template <typename Wide>
class FixedDesigns
{
public:
    ZENVAR_FORCE_INLINE explicit FixedDesigns (const std::array<ButterworthDesign, numCrossovers>& designs) noexcept
    {
        for (std::size_t c = 0; c < laneDesigns.size(); ++c)
            laneDesigns[c] = LaneDesign<Wide>::make (designs[c].feedback1.getLane (0), designs[c].feedback2.getLane (0), designs[c].lowPassGain.getLane (0), designs[c].highPassGain.getLane (0));
    }

    ZENVAR_FORCE_INLINE const LaneDesign<Wide>& get (int crossover, int) const noexcept { return laneDesigns[static_cast<std::size_t> (crossover)]; }

private:
    std::array<LaneDesign<Wide>, numCrossovers> laneDesigns;
};

/** A batch's designs, sample by sample. */
template <typename Wide>
class BatchDesigns
{
public:
    ZENVAR_FORCE_INLINE explicit BatchDesigns (const DesignBatch& designBatch) noexcept : batch (designBatch) {}

    ZENVAR_FORCE_INLINE LaneDesign<Wide> get (int crossover, int sample) const noexcept
    {
        const auto i = batch.indexOf (crossover, sample);
        return LaneDesign<Wide>::make (batch.feedback1[i], batch.feedback2[i], batch.lowPassGain[i], batch.highPassGain[i]);
    }

private:
    const DesignBatch& batch;
};

//==============================================================================
/** One step of `Lanes::numQuads` quads of second sections: in each quad a filter's low-pass
    section (first pair) beside its high-pass section (second pair), fed the two taps of a shared
    recursion. */
template <typename Lanes>
ZENVAR_FORCE_INLINE void advanceSecondSectionQuads (Quads& delay1, Quads& delay2, std::size_t quad, const Float4* input, Float4* output, const LaneDesign<Lanes>& design) noexcept
{
    using L = QuadLanes<Lanes>;
    const auto x = L::load (input);
    const auto d1 = L::load (&delay1[quad]);
    const auto d2 = L::load (&delay2[quad]);
    const auto v = SectionArithmetic::recursion (x, d1, d2, design.feedback1, design.feedback2);
    L::store (output, SectionArithmetic::output (v, d1, d2, L::pairs (2.0f, -2.0f), design.splitGain));
    L::store (&delay2[quad], d1);
    L::store (&delay1[quad], v);
}

/** One step of `Lanes::numQuads` quads of shared recursions. Each recursion gives a low-pass and a
    high-pass tap; the output has two quads per input quad, [low | high] of each pair. */
template <typename Lanes>
ZENVAR_FORCE_INLINE void advanceSharedSectionQuads (Quads& delay1, Quads& delay2, std::size_t quad, const Float4* input, Float4* output, const LaneDesign<Lanes>& design) noexcept
{
    using L = QuadLanes<Lanes>;
    const auto x = L::load (input);
    const auto d1 = L::load (&delay1[quad]);
    const auto d2 = L::load (&delay2[quad]);
    const auto v = SectionArithmetic::recursion (x, d1, d2, design.feedback1, design.feedback2);
    const auto low = SectionArithmetic::output (v, d1, d2, L::broadcast (2.0f), design.lowPassGain);
    const auto high = SectionArithmetic::output (v, d1, d2, L::broadcast (-2.0f), design.highPassGain);
    L::store (&delay2[quad], d1);
    L::store (&delay1[quad], v);

    for (int q = 0; q < L::numQuads; ++q)
    {
        output[2 * q] = firstPairs (L::getQuad (low, q), L::getQuad (high, q));
        output[2 * q + 1] = secondPairs (L::getQuad (low, q), L::getQuad (high, q));
    }
}

/** A level of `numQuads` quads from `firstQuad` on: neighbouring quads go through `Wide` lanes
    together, a quad left over through four. */
template <typename Wide, std::size_t firstQuad, std::size_t numQuads>
struct Level
{
    static constexpr auto wideQuads = static_cast<std::size_t> (QuadLanes<Wide>::numQuads);

    template <typename Design>
    static ZENVAR_FORCE_INLINE std::array<Float4, numQuads> advanceSecondSections (BandTree::PackedSections& s, const std::array<Float4, numQuads>& input, const Design& design) noexcept
    {
        std::array<Float4, numQuads> output;
        std::size_t q = 0;

        for (; q + wideQuads <= numQuads; q += wideQuads)
            advanceSecondSectionQuads<Wide> (s.delay1, s.delay2, firstQuad + q, &input[q], &output[q], design);

        for (; q < numQuads; ++q)
            advanceSecondSectionQuads<Float4> (s.delay1, s.delay2, firstQuad + q, &input[q], &output[q], toFourLanes (design));

        return output;
    }

    template <typename Design>
    static ZENVAR_FORCE_INLINE std::array<Float4, 2 * numQuads> advanceSharedSections (BandTree::PackedSections& s, const std::array<Float4, numQuads>& input, const Design& design) noexcept
    {
        std::array<Float4, 2 * numQuads> output;
        std::size_t q = 0;

        for (; q + wideQuads <= numQuads; q += wideQuads)
            advanceSharedSectionQuads<Wide> (s.delay1, s.delay2, firstQuad + q, &input[q], &output[2 * q], design);

        for (; q < numQuads; ++q)
            advanceSharedSectionQuads<Float4> (s.delay1, s.delay2, firstQuad + q, &input[q], &output[2 * q], toFourLanes (design));

        return output;
    }
};

//==============================================================================
/** Runs the tree over the frames of one run, one step per call of step(). */
template <typename Wide, typename Designs>
class Wavefront
{
public:
    ZENVAR_FORCE_INLINE Wavefront (BandTree::PackedSections& packedSections, const Designs& runDesigns, const StereoFrame* runInput, BandFrame* runOutput) noexcept
        : sections (packedSections)
        , designs (runDesigns)
        , input (runInput)
        , output (runOutput)
    {
    }

    /** Level k works on sample t - k at step t: the levels fill in over the first steps and
        drain over the last, and in between all six run side by side. */
    ZENVAR_FORCE_INLINE void run (int numSamples) noexcept
    {
        const auto numSteps = numSamples + numLevels - 1;
        const auto fillEnd = std::min (numLevels - 1, numSteps);
        int t = 0;

        for (; t < fillEnd; ++t)
            step<false> (t, std::max (0, t - numSamples + 1), t);

        for (; t < numSamples; ++t)
            step<true> (t, 0, numLevels - 1);

        for (; t < numSteps; ++t)
            step<false> (t, t - numSamples + 1, numLevels - 1);
    }

private:
    /** The band tree: one step of the levels from `firstLevel` to `lastLevel`, the deepest first,
        so that each level takes what the level above it produced in the step before. */
    template <bool allLevels>
    ZENVAR_FORCE_INLINE void step (int t, int firstLevel, int lastLevel) noexcept
    {
        const auto runs = [=] (int level)
        { return allLevels || (firstLevel <= level && level <= lastLevel); };

        if (runs (5))
            writeBands (t - 5, Level<Wide, 7, 3>::advanceSecondSections (sections, { level4[0], level4[1], level4[2] }, designs.get (2, t - 5)));

        if (runs (4))
            level4 = Level<Wide, 5, 2>::advanceSharedSections (sections, { level3[1], sumOfPairs (level3[0]) }, designs.get (2, t - 4));

        if (runs (3))
            level3 = Level<Wide, 3, 2>::advanceSecondSections (sections, level2, designs.get (1, t - 3));

        if (runs (2))
            level2 = Level<Wide, 2, 1>::advanceSharedSections (sections, level1, designs.get (1, t - 2));

        if (runs (1))
            level1 = Level<Wide, 1, 1>::advanceSecondSections (sections, { level0[0] }, designs.get (0, t - 1));

        if (runs (0))
        {
            const auto& frame = input[t].channels;
            level0 = Level<Wide, 0, 1>::advanceSharedSections (sections, { Float4::fromLanes (frame[0], frame[1], 0.0f, 0.0f) }, designs.get (0, t));
        }
    }

    /** An all-pass from its cascades' outputs [low | high]: [high + low | 0], the order of the
        definition's sum, and zero for the idle pair it feeds. */
    static ZENVAR_FORCE_INLINE Float4 sumOfPairs (Float4 lowAndHigh) noexcept
    {
        return secondPairs (lowAndHigh, Float4 {}) + firstPairs (lowAndHigh, Float4 {});
    }

    /** Bands 1 and 2 are all-passes' sums, bands 3 and 4 the last split's two outputs. */
    ZENVAR_FORCE_INLINE void writeBands (int sample, const std::array<Float4, 3>& level5) noexcept
    {
        const auto bands12 = secondPairs (level5[2], level5[0]) + firstPairs (level5[2], level5[0]);
        auto* samples = output[sample].samples.data();
        std::memcpy (samples, &bands12, sizeof (bands12));
        std::memcpy (samples + 4, &level5[1], sizeof (Float4));
    }

    BandTree::PackedSections& sections;
    const Designs& designs;
    const StereoFrame* input;
    BandFrame* output;

    // What each level produced in the last step, for the level below.
    std::array<Float4, 2> level0;
    std::array<Float4, 1> level1;
    std::array<Float4, 2> level2;
    std::array<Float4, 2> level3;
    std::array<Float4, 4> level4;
};

template <typename Wide, typename Designs>
ZENVAR_FORCE_INLINE void runWavefront (BandTree::PackedSections& sections, const Designs& designs, const StereoFrame* input, BandFrame* output, int numSamples) noexcept
{
    // A local copy, so that the compiler need not fear the output overwriting the state.
    auto local = sections;
    Wavefront<Wide, Designs> (local, designs, input, output).run (numSamples);
    sections = local;
}

void runFourLanes (BandTree::PackedSections& s, const StereoFrame* input, BandFrame* output, int numSamples, const std::array<ButterworthDesign, numCrossovers>& designs) noexcept
{
    runWavefront<Float4> (s, FixedDesigns<Float4> (designs), input, output, numSamples);
}

void runFourLanes (BandTree::PackedSections& s, const StereoFrame* input, BandFrame* output, const DesignBatch& batch) noexcept
{
    runWavefront<Float4> (s, BatchDesigns<Float4> (batch), input, output, batch.length);
}

#if ZENVAR_HAS_AVX_LANES
ZENVAR_AVX_FUNCTION void runEightLanes (BandTree::PackedSections& s, const StereoFrame* input, BandFrame* output, int numSamples, const std::array<ButterworthDesign, numCrossovers>& designs) noexcept
{
    runWavefront<Float8> (s, FixedDesigns<Float8> (designs), input, output, numSamples);
}

ZENVAR_AVX_FUNCTION void runEightLanes (BandTree::PackedSections& s, const StereoFrame* input, BandFrame* output, const DesignBatch& batch) noexcept
{
    runWavefront<Float8> (s, BatchDesigns<Float8> (batch), input, output, batch.length);
}

/** AVX in the processor, and the operating system saving the upper halves of its registers. */
bool processorHasAvx() noexcept
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;

    if (__get_cpuid (1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0)
        return false;

    unsigned int enabledStateLow = 0, enabledStateHigh = 0;
    __asm__ ("xgetbv" : "=a"(enabledStateLow), "=d"(enabledStateHigh) : "c"(0));
    return (enabledStateLow & 6u) == 6u;
}
#endif

Float4 stereoPairOf (Float4 quad, int pair) noexcept
{
    return Float4::fromLanes (quad.getLane (2 * pair), quad.getLane (2 * pair + 1), 0.0f, 0.0f);
}
} // namespace

//==============================================================================
BandTree::BandTree (LaneWidth requestedLaneWidth) noexcept
    : laneWidth (requestedLaneWidth == LaneWidth::eight ? getWidestLaneWidth() : LaneWidth::four)
{
}

LaneWidth BandTree::getWidestLaneWidth() noexcept
{
#if ZENVAR_HAS_AVX_LANES
    return processorHasAvx() ? LaneWidth::eight : LaneWidth::four;
#else
    return LaneWidth::four;
#endif
}

void BandTree::process (const StereoFrame* input, BandFrame* output, int numSamples, const std::array<ButterworthDesign, numCrossovers>& designs) noexcept
{
    if (numSamples <= 0)
        return;

#if ZENVAR_HAS_AVX_LANES
    if (laneWidth == LaneWidth::eight)
        return runEightLanes (sections, input, output, numSamples, designs);
#endif

    runFourLanes (sections, input, output, numSamples, designs);
}

void BandTree::process (const StereoFrame* input, BandFrame* output, const DesignBatch& batch) noexcept
{
    if (batch.length <= 0)
        return;

#if ZENVAR_HAS_AVX_LANES
    if (laneWidth == LaneWidth::eight)
        return runEightLanes (sections, input, output, batch);
#endif

    runFourLanes (sections, input, output, batch);
}

void BandTree::reset() noexcept
{
    sections = {};
}

bool BandTree::hasFiniteState() const noexcept
{
    for (const auto* quads : { &sections.delay1, &sections.delay2 })
        for (const auto& quad : *quads)
            for (int lane = 0; lane < 4; ++lane)
                if (! std::isfinite (quad.getLane (lane)))
                    return false;

    return true;
}

int BandTree::getCrossoverOf (Node node) noexcept
{
    return nodePlaces[static_cast<std::size_t> (node)].crossover;
}

CrossoverFilter BandTree::getFilter (Node node, const ButterworthDesign& design, float sampleRateHz) const noexcept
{
    const auto& places = nodePlaces[static_cast<std::size_t> (node)];
    CrossoverFilter filter;
    filter.setSampleRate (sampleRateHz);

    if (places.kind == FilterKind::lowPass)
        filter.applyLowPass (design);
    else if (places.kind == FilterKind::highPass)
        filter.applyHighPass (design);
    else
        filter.applyAllPass (design);

    for (int i = 0; i < 2; ++i)
    {
        for (const auto& [place, section] : { std::pair { places.low[static_cast<std::size_t> (i)], &filter.getLowSection (i) },
                                              std::pair { places.high[static_cast<std::size_t> (i)], &filter.getHighSection (i) } })
        {
            if (place.quad < 0)
                continue;

            const auto quad = static_cast<std::size_t> (place.quad);
            section->setState (stereoPairOf (sections.delay1[quad], place.pair), stereoPairOf (sections.delay2[quad], place.pair));
        }
    }

    return filter;
}

} // namespace zenvar
