#include "BandTree.h"

#include "processor/QuadPair.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace zenvar
{

namespace
{
using Quads = std::array<Float4, BandTree::PackedSections::numQuads>;

//==============================================================================
/* The packing.

   Each recursion is one second-order section on a stereo pair of lanes, and each quad of the
   packed state (four lanes) holds two of them. A "shared" recursion is the first section of a
   low-pass and a high-pass fed the same input (the two cascades of an all-pass, or the two filters
   of a split): it runs once and both taps are taken from it. A "second" quad holds the second
   low-pass section beside the second high-pass section fed by those taps.

   quad  kind    level  crossover  lanes 0-1 (pair 0)                 lanes 2-3 (pair 1)
   0     shared  0      1          band1LowPass1 / highPass1          idle (zero input, stays zero)
   1     shared  2      2          band1AllPass2's cascades           band2LowPass2 / highPass2
   2     shared  4      3          band2AllPass3's cascades           band3LowPass3 / band4HighPass3
   3     shared  4      3          band1AllPass3's cascades           idle (zero input, stays zero)
   4     second  1      1          band1LowPass1                      highPass1
   5     second  3      2          band1AllPass2, low cascade         band1AllPass2, high cascade
   6     second  5      3          band2AllPass3, low cascade         band2AllPass3, high cascade
   7     second  5      3          band1AllPass3, low cascade         band1AllPass3, high cascade
   8     second  3      2          band2LowPass2                      highPass2
   9     second  5      3          band3LowPass3                      band4HighPass3

   Level k of the tree works on sample t - k at step t (see Wavefront), so the quads of one step
   are independent of each other, and the tree computes on pairs of quads (QuadPair): 0-1, 2-3,
   4-5, 6-7 and 8-9, each in one eight-lane instruction where the processor has AVX. The order
   puts most inputs where their pair needs them. Lanes never mix: every lane runs exactly the
   operations, in the same order, that its section runs in the nine-filter definition
   (SectionArithmetic), and a shared recursion is the very computation that both sections of the
   definition repeat, so no packing can change a bit. */

constexpr int numLevels = 6;

struct QuadPlan
{
    int level;
    int crossover;
};

constexpr std::array<QuadPlan, BandTree::PackedSections::numQuads> quadPlans { {
    { 0, 0 },
    { 2, 1 },
    { 4, 2 },
    { 4, 2 },
    { 1, 0 },
    { 3, 1 },
    { 5, 2 },
    { 5, 2 },
    { 3, 1 },
    { 5, 2 },
} };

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
    /* band1LowPass1  */ { FilterKind::lowPass, 0, { { { 0, 0 }, { 4, 0 } } }, {} },
    /* band1AllPass2  */ { FilterKind::allPass, 1, { { { 1, 0 }, { 5, 0 } } }, { { { 1, 0 }, { 5, 1 } } } },
    /* band1AllPass3  */ { FilterKind::allPass, 2, { { { 3, 0 }, { 7, 0 } } }, { { { 3, 0 }, { 7, 1 } } } },
    /* highPass1      */ { FilterKind::highPass, 0, {}, { { { 0, 0 }, { 4, 1 } } } },
    /* band2LowPass2  */ { FilterKind::lowPass, 1, { { { 1, 1 }, { 8, 0 } } }, {} },
    /* band2AllPass3  */ { FilterKind::allPass, 2, { { { 2, 0 }, { 6, 0 } } }, { { { 2, 0 }, { 6, 1 } } } },
    /* highPass2      */ { FilterKind::highPass, 1, {}, { { { 1, 1 }, { 8, 1 } } } },
    /* band3LowPass3  */ { FilterKind::lowPass, 2, { { { 2, 1 }, { 9, 0 } } }, {} },
    /* band4HighPass3 */ { FilterKind::highPass, 2, {}, { { { 2, 1 }, { 9, 1 } } } },
} };

/** True when the two quads of the pair from `firstQuad` on work on one crossover and sample. */
constexpr bool quadsShareDesigns (std::size_t firstQuad) noexcept
{
    return quadPlans[firstQuad].level == quadPlans[firstQuad + 1].level
        && quadPlans[firstQuad].crossover == quadPlans[firstQuad + 1].crossover;
}

//==============================================================================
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

        for (std::size_t quad = 0; quad < quadPlans.size(); quad += 2)
            pairDesigns[quad / 2] = PairDesign<Lanes>::join (quadDesigns[static_cast<std::size_t> (quadPlans[quad].crossover)],
                                                             quadDesigns[static_cast<std::size_t> (quadPlans[quad + 1].crossover)]);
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
        for (std::size_t quad = 0; quad < quadPlans.size(); ++quad)
            designsOfQuad[quad] = quadDesigns + batch.indexOf (quadPlans[quad].crossover, 0);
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

//==============================================================================
/** Runs the tree over the frames of one run, one step per call of step(). */
template <typename Lanes, typename Designs>
class Wavefront
{
public:
    using Pair = QuadPair<Lanes>;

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
        const auto numSteps = numSamples + numLevels - 1;
        const auto fillEnd = std::min (numLevels - 1, numSteps);
        int t = 0;

        for (; t < fillEnd; ++t)
            step<false> (t, std::max (0, t - numSamples + 1), t);

        for (; t < numSamples; ++t)
            step<true> (t, 0, numLevels - 1);

        for (; t < numSteps; ++t)
            step<false> (t, t - numSamples + 1, numLevels - 1);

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

        if (levelRuns (numLevels - 1))
            writeBands (t - (numLevels - 1));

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
            const auto sample = t - quadPlans[q].level;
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
            if (levelRuns (quadPlans[q].level))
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

void runFourLanes (BandTree::PackedSections& s, const StereoFrame* input, BandFrame* output, int numSamples, const std::array<ButterworthDesign, numCrossovers>& designs) noexcept
{
    runWavefront<Float4> (s, FixedDesigns<Float4> (designs), input, output, numSamples);
}

void runFourLanes (BandTree::PackedSections& s, const StereoFrame* input, BandFrame* output, const DesignBatch& batch, QuadDesign* quadDesigns) noexcept
{
    BatchDesigns<Float4>::prepare (batch, quadDesigns);
    runWavefront<Float4> (s, BatchDesigns<Float4> (batch, quadDesigns), input, output, batch.length);
}

#if ZENVAR_HAS_AVX_LANES
ZENVAR_AVX_FUNCTION void runEightLanes (BandTree::PackedSections& s, const StereoFrame* input, BandFrame* output, int numSamples, const std::array<ButterworthDesign, numCrossovers>& designs) noexcept
{
    runWavefront<Float8> (s, FixedDesigns<Float8> (designs), input, output, numSamples);
}

ZENVAR_AVX_FUNCTION void runEightLanes (BandTree::PackedSections& s, const StereoFrame* input, BandFrame* output, const DesignBatch& batch, QuadDesign* quadDesigns) noexcept
{
    BatchDesigns<Float8>::prepare (batch, quadDesigns);
    runWavefront<Float8> (s, BatchDesigns<Float8> (batch, quadDesigns), input, output, batch.length);
}

#endif

Float4 stereoPairOf (Float4 quad, int pair) noexcept
{
    return Float4::fromLanes (quad.getLane (2 * pair), quad.getLane (2 * pair + 1), 0.0f, 0.0f);
}
} // namespace

//==============================================================================
BandTree::BandTree (LaneWidth requestedLaneWidth) noexcept
    : laneWidth (getUsableLaneWidth (requestedLaneWidth))
{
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
        return runEightLanes (sections, input, output, batch, batchQuadDesigns.data());
#endif

    runFourLanes (sections, input, output, batch, batchQuadDesigns.data());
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
