#pragma once

#include "engine/tree/BandTree.h"
#include "engine/tree/BandTreeShape.h"

#include <array>

namespace zenvar::bandTreeLayout
{

/* The packing.

   Each recursion is one second-order section on a stereo pair of lanes, and each quad of the
   packed state (four lanes) holds two of them. A "shared" recursion is the first section of a
   low-pass and a high-pass fed the same input (the two cascades of an all-pass, or the two filters
   of a split): it runs once and both taps are taken from it. A "second" quad holds the second
   low-pass section beside the second high-pass section fed by those taps.

   quad                      lanes 0-1 (pair 0)            level xo   lanes 2-3 (pair 1)              level xo
   0 allPass2AndSplit2Shared band1AllPass2's cascades      2     2    band2LowPass2 / highPass2       2     2
   1 allPass3AndSplit3Shared band2AllPass3's cascades      4     3    band3LowPass3 / band4HighPass3  4     3
   2 band1AllPass2Second     band1AllPass2, low cascade    3     2    band1AllPass2, high cascade     3     2
   3 band2AllPass3Second     band2AllPass3, low cascade    5     3    band2AllPass3, high cascade     5     3
   4 split2Second            band2LowPass2                 3     2    highPass2                       3     2
   5 split3Second            band3LowPass3                 5     3    band4HighPass3                  5     3
   6 split1Second            band1LowPass1                 1     1    highPass1                       1     1
   7 band1AllPass3Second     band1AllPass3, low cascade    5     3    band1AllPass3, high cascade     5     3
   8 split1AndAllPass3Shared band1LowPass1 / highPass1     0     1    band1AllPass3's cascades        4     3

   (xo: the crossover, 1 to 3. The shape of the tree is bandTreeShape's; the static_asserts below
   prove that this table places every section of it once, at its level and crossover.)

   Level k of the tree works on sample t - k at step t (see Wavefront.h), so the recursions of one
   step are independent of each other: quad 8 holds two of different levels and crossovers. The
   tree computes on pairs of quads (QuadPair): 0-1, 2-3, 4-5 and 6-7, each in one eight-lane
   instruction where the processor has AVX, and quad 8 on four lanes, so every lane of every
   instruction works. The order puts most inputs where their pair needs them.

   Lanes never mix: every lane runs exactly the operations, in the same order, that its section
   runs in ReferenceBandSplitter's nine filters (SectionArithmetic), and a shared recursion is the
   very computation that both sections there repeat, so no packing can change a bit. */

/** The quads, named for what they hold (see the table above). Pairs of quads that compute
    together are consecutive: 0-1, 2-3, 4-5 and 6-7. */
enum Quad : std::size_t
{
    allPass2AndSplit2Shared,
    allPass3AndSplit3Shared,
    band1AllPass2Second,
    band2AllPass3Second,
    split2Second,
    split3Second,
    split1Second,
    band1AllPass3Second,
    split1AndAllPass3Shared,
    numQuads
};

static_assert (numQuads == BandTree::PackedSections::numQuads);
static_assert (allPass3AndSplit3Shared == allPass2AndSplit2Shared + 1 && band2AllPass3Second == band1AllPass2Second + 1
                   && split3Second == split2Second + 1 && band1AllPass3Second == split1Second + 1,
               "the quads that compute together must be neighbours");

constexpr int numLevels = 6;

/** The level and crossover (0..2) of one stereo pair of a quad. */
struct PairPlan
{
    int level;
    int crossover;
};

using QuadPlan = std::array<PairPlan, 2>;

constexpr std::array<QuadPlan, numQuads> quadPlans { {
    /* allPass2AndSplit2Shared */ { { { 2, 1 }, { 2, 1 } } },
    /* allPass3AndSplit3Shared */ { { { 4, 2 }, { 4, 2 } } },
    /* band1AllPass2Second     */ { { { 3, 1 }, { 3, 1 } } },
    /* band2AllPass3Second     */ { { { 5, 2 }, { 5, 2 } } },
    /* split2Second            */ { { { 3, 1 }, { 3, 1 } } },
    /* split3Second            */ { { { 5, 2 }, { 5, 2 } } },
    /* split1Second            */ { { { 1, 0 }, { 1, 0 } } },
    /* band1AllPass3Second     */ { { { 5, 2 }, { 5, 2 } } },
    /* split1AndAllPass3Shared */ { { { 0, 0 }, { 4, 2 } } },
} };

/** Where a section lives: quad and stereo pair. */
struct SectionPlace
{
    int quad = -1;
    int pair = 0;

    constexpr bool operator== (const SectionPlace& other) const { return quad == other.quad && pair == other.pair; }
};

/** Where each filter's sections live: the first and second section of each cascade its kind uses
    (bandTreeShape::usesLowCascade, usesHighCascade); unused cascades have none. */
struct NodePlaces
{
    std::array<SectionPlace, 2> low, high;
};

constexpr std::array<NodePlaces, BandTree::numNodes> nodePlaces { {
    /* band1LowPass1  */ { { { { split1AndAllPass3Shared, 0 }, { split1Second, 0 } } }, {} },
    /* band1AllPass2  */ { { { { allPass2AndSplit2Shared, 0 }, { band1AllPass2Second, 0 } } }, { { { allPass2AndSplit2Shared, 0 }, { band1AllPass2Second, 1 } } } },
    /* band1AllPass3  */ { { { { split1AndAllPass3Shared, 1 }, { band1AllPass3Second, 0 } } }, { { { split1AndAllPass3Shared, 1 }, { band1AllPass3Second, 1 } } } },
    /* highPass1      */ { {}, { { { split1AndAllPass3Shared, 0 }, { split1Second, 1 } } } },
    /* band2LowPass2  */ { { { { allPass2AndSplit2Shared, 1 }, { split2Second, 0 } } }, {} },
    /* band2AllPass3  */ { { { { allPass3AndSplit3Shared, 0 }, { band2AllPass3Second, 0 } } }, { { { allPass3AndSplit3Shared, 0 }, { band2AllPass3Second, 1 } } } },
    /* highPass2      */ { {}, { { { allPass2AndSplit2Shared, 1 }, { split2Second, 1 } } } },
    /* band3LowPass3  */ { { { { allPass3AndSplit3Shared, 1 }, { split3Second, 0 } } }, {} },
    /* band4HighPass3 */ { {}, { { { allPass3AndSplit3Shared, 1 }, { split3Second, 1 } } } },
} };

/** The place of the section that gives filter `node`'s output in its low or high cascade. */
constexpr SectionPlace outputPlaceOf (int node, bool highCascade)
{
    const auto& places = nodePlaces[static_cast<std::size_t> (node)];
    return highCascade ? places.high[1] : places.low[1];
}

/** The place of the section that gives `node`'s output, for a low-pass or a high-pass. */
constexpr SectionPlace outputPlaceOf (int node)
{
    return outputPlaceOf (node, ! bandTreeShape::usesLowCascade (node));
}

/** Whether the first sections placed at `place` read the same signal the layout expects of a
    quad fed pair for pair by `source`: the outputs of quad `source`, pair 0 into pair 0 and pair 1
    into pair 1. Only low-passes and high-passes feed quads this way. */
constexpr bool isFedBy (Quad quad, Quad source)
{
    for (int node = 0; node < BandTree::numNodes; ++node)
    {
        const auto& places = nodePlaces[static_cast<std::size_t> (node)];
        const auto input = bandTreeShape::shapeOf (node).input;

        for (const auto& cascade : { places.low, places.high })
            if (cascade[0].quad == static_cast<int> (quad)
                && (input == bandTreeShape::treeInput || bandTreeShape::shapeOf (input).kind == FilterKind::allPass
                    || ! (outputPlaceOf (input) == SectionPlace { static_cast<int> (source), cascade[0].pair })))
                return false;
    }

    return true;
}

/** Whether second-section quad `quad` takes, in pair 0, the low tap and in pair 1 the high tap of
    the first sections at (`source`, `sourcePair`): the only way the wavefront feeds them. */
constexpr bool takesTapsOf (Quad quad, Quad source, int sourcePair)
{
    for (int node = 0; node < BandTree::numNodes; ++node)
    {
        const auto& places = nodePlaces[static_cast<std::size_t> (node)];

        for (const auto isHigh : { false, true })
        {
            const auto& cascade = isHigh ? places.high : places.low;

            if (cascade[1].quad != static_cast<int> (quad))
                continue;

            if (cascade[1].pair != (isHigh ? 1 : 0) || ! (cascade[0] == SectionPlace { static_cast<int> (source), sourcePair }))
                return false;
        }
    }

    return true;
}

/** Whether `node` is an all-pass whose low cascade ends in pair 0 of `quad` and its high cascade
    in pair 1: its output is then the sum of that quad's two stereo pairs. */
constexpr bool isAllPassEndingIn (int node, Quad quad)
{
    return bandTreeShape::shapeOf (node).kind == FilterKind::allPass
        && outputPlaceOf (node, false) == SectionPlace { static_cast<int> (quad), 0 }
        && outputPlaceOf (node, true) == SectionPlace { static_cast<int> (quad), 1 };
}

/** Whether the first sections in pair 0 of `quad` read the tree's input and those in pair 1 the
    output of the all-pass that ends in `allPassQuad`. */
constexpr bool isFedByInputAndAllPass (Quad quad, Quad allPassQuad)
{
    for (int node = 0; node < BandTree::numNodes; ++node)
    {
        const auto& places = nodePlaces[static_cast<std::size_t> (node)];
        const auto input = bandTreeShape::shapeOf (node).input;

        for (const auto& cascade : { places.low, places.high })
        {
            if (cascade[0].quad != static_cast<int> (quad))
                continue;

            if (cascade[0].pair == 0 ? input != bandTreeShape::treeInput : (input < 0 || ! isAllPassEndingIn (input, allPassQuad)))
                return false;
        }
    }

    return true;
}

/** Whether bands 1 and 2 are the all-passes ending in `band1Quad` and `band2Quad`, and bands 3
    and 4 the low-pass and high-pass ending in pairs 0 and 1 of `bands34Quad`. */
constexpr bool bandsComeFrom (Quad band1Quad, Quad band2Quad, Quad bands34Quad)
{
    const auto& bands = bandTreeShape::bandNodes;
    return isAllPassEndingIn (bands[0], band1Quad) && isAllPassEndingIn (bands[1], band2Quad)
        && bandTreeShape::shapeOf (bands[2]).kind == FilterKind::lowPass
        && outputPlaceOf (bands[2]) == SectionPlace { static_cast<int> (bands34Quad), 0 }
        && bandTreeShape::shapeOf (bands[3]).kind == FilterKind::highPass
        && outputPlaceOf (bands[3]) == SectionPlace { static_cast<int> (bands34Quad), 1 };
}

//==============================================================================
// The proofs that the packing above holds the tree of bandTreeShape, each section once, at its
// level and crossover, with every lane busy.

namespace detail
{
/** Counts the sections of the tree placed at (quad, pair), checking that each used cascade has its
    two sections placed at the level and crossover of quadPlans, and unused ones none. */
constexpr bool placesMatchPlans()
{
    for (int node = 0; node < BandTree::numNodes; ++node)
    {
        const auto& places = nodePlaces[static_cast<std::size_t> (node)];
        const auto& shape = bandTreeShape::shapeOf (node);

        for (const auto& [cascade, used] : { std::pair { places.low, bandTreeShape::usesLowCascade (node) },
                                             std::pair { places.high, bandTreeShape::usesHighCascade (node) } })
        {
            for (int section = 0; section < 2; ++section)
            {
                const auto& place = cascade[static_cast<std::size_t> (section)];

                if (! used)
                {
                    if (place.quad != -1)
                        return false;

                    continue;
                }

                if (place.quad < 0 || place.quad >= static_cast<int> (numQuads) || place.pair < 0 || place.pair > 1)
                    return false;

                const auto& plan = quadPlans[static_cast<std::size_t> (place.quad)][static_cast<std::size_t> (place.pair)];

                if (plan.level != bandTreeShape::levelOfFirstSection (node) + section || plan.crossover != shape.crossover)
                    return false;
            }
        }
    }

    return true;
}

/** Every stereo pair of every quad holds either exactly one second section, or the first sections
    of a low and a high cascade fed the same signal at the same crossover (one shared recursion),
    and a quad holds only first or only second sections. */
constexpr bool everyLaneHoldsOneRecursion()
{
    for (std::size_t quad = 0; quad < numQuads; ++quad)
    {
        int firstsInQuad = 0, secondsInQuad = 0;

        for (int pair = 0; pair < 2; ++pair)
        {
            int lows = 0, highs = 0, seconds = 0, lowInput = -2, highInput = -2;

            for (int node = 0; node < BandTree::numNodes; ++node)
            {
                const auto& places = nodePlaces[static_cast<std::size_t> (node)];
                const auto here = SectionPlace { static_cast<int> (quad), pair };

                if (places.low[0] == here) { ++lows; lowInput = bandTreeShape::shapeOf (node).input; }
                if (places.high[0] == here) { ++highs; highInput = bandTreeShape::shapeOf (node).input; }
                if (places.low[1] == here || places.high[1] == here) ++seconds;
            }

            const auto isShared = lows == 1 && highs == 1 && seconds == 0 && lowInput == highInput;
            const auto isSecond = lows == 0 && highs == 0 && seconds == 1;

            if (! isShared && ! isSecond)
                return false;

            (isShared ? firstsInQuad : secondsInQuad) += 1;
        }

        if (firstsInQuad != 0 && secondsInQuad != 0)
            return false;
    }

    return true;
}

constexpr int deepestLevel()
{
    int deepest = 0;

    for (int node = 0; node < BandTree::numNodes; ++node)
        deepest = bandTreeShape::levelOfFirstSection (node) + 1 > deepest ? bandTreeShape::levelOfFirstSection (node) + 1 : deepest;

    return deepest;
}
} // namespace detail

static_assert (detail::placesMatchPlans(), "a filter's sections must sit at its levels and crossover, in the cascades its kind uses");
static_assert (detail::everyLaneHoldsOneRecursion(), "every stereo pair of a quad must hold one recursion of the tree");
static_assert (numLevels == detail::deepestLevel() + 1, "numLevels must be the depth of the tree");

} // namespace zenvar::bandTreeLayout
