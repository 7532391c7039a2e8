#pragma once

#include "engine/tree/BandTree.h"

#include <array>

namespace zenvar::bandTreeLayout
{

/* The packing.

   Each recursion is one second-order section on a stereo pair of lanes, and each quad of the
   packed state (four lanes) holds two of them. A "shared" recursion is the first section of a
   low-pass and a high-pass fed the same input (the two cascades of an all-pass, or the two filters
   of a split): it runs once and both taps are taken from it. A "second" quad holds the second
   low-pass section beside the second high-pass section fed by those taps.

   quad  kind    lanes 0-1 (pair 0)            level xo   lanes 2-3 (pair 1)              level xo
   0     shared  band1AllPass2's cascades      2     2    band2LowPass2 / highPass2       2     2
   1     shared  band2AllPass3's cascades      4     3    band3LowPass3 / band4HighPass3  4     3
   2     second  band1AllPass2, low cascade    3     2    band1AllPass2, high cascade     3     2
   3     second  band2AllPass3, low cascade    5     3    band2AllPass3, high cascade     5     3
   4     second  band2LowPass2                 3     2    highPass2                       3     2
   5     second  band3LowPass3                 5     3    band4HighPass3                  5     3
   6     second  band1LowPass1                 1     1    highPass1                       1     1
   7     second  band1AllPass3, low cascade    5     3    band1AllPass3, high cascade     5     3
   8     shared  band1LowPass1 / highPass1     0     1    band1AllPass3's cascades        4     3

   (xo: the crossover, 1 to 3.)

   Level k of the tree works on sample t - k at step t (see Wavefront.h), so the recursions of one
   step are independent of each other: quad 8 holds two of different levels and crossovers. The
   tree computes on pairs of quads (QuadPair): 0-1, 2-3, 4-5 and 6-7, each in one eight-lane
   instruction where the processor has AVX, and quad 8 on four lanes, so every lane of every
   instruction works. The order puts most inputs where their pair needs them.

   Lanes never mix: every lane runs exactly the operations, in the same order, that its section
   runs in the nine-filter definition (SectionArithmetic), and a shared recursion is the very
   computation that both sections of the definition repeat, so no packing can change a bit. */

constexpr int numLevels = 6;

/** The level and crossover (0..2) of one stereo pair of a quad. */
struct PairPlan
{
    int level;
    int crossover;
};

using QuadPlan = std::array<PairPlan, 2>;

constexpr std::array<QuadPlan, BandTree::PackedSections::numQuads> quadPlans { {
    { { { 2, 1 }, { 2, 1 } } },
    { { { 4, 2 }, { 4, 2 } } },
    { { { 3, 1 }, { 3, 1 } } },
    { { { 5, 2 }, { 5, 2 } } },
    { { { 3, 1 }, { 3, 1 } } },
    { { { 5, 2 }, { 5, 2 } } },
    { { { 1, 0 }, { 1, 0 } } },
    { { { 5, 2 }, { 5, 2 } } },
    { { { 0, 0 }, { 4, 2 } } },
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
    /* band1LowPass1  */ { FilterKind::lowPass, 0, { { { 8, 0 }, { 6, 0 } } }, {} },
    /* band1AllPass2  */ { FilterKind::allPass, 1, { { { 0, 0 }, { 2, 0 } } }, { { { 0, 0 }, { 2, 1 } } } },
    /* band1AllPass3  */ { FilterKind::allPass, 2, { { { 8, 1 }, { 7, 0 } } }, { { { 8, 1 }, { 7, 1 } } } },
    /* highPass1      */ { FilterKind::highPass, 0, {}, { { { 8, 0 }, { 6, 1 } } } },
    /* band2LowPass2  */ { FilterKind::lowPass, 1, { { { 0, 1 }, { 4, 0 } } }, {} },
    /* band2AllPass3  */ { FilterKind::allPass, 2, { { { 1, 0 }, { 3, 0 } } }, { { { 1, 0 }, { 3, 1 } } } },
    /* highPass2      */ { FilterKind::highPass, 1, {}, { { { 0, 1 }, { 4, 1 } } } },
    /* band3LowPass3  */ { FilterKind::lowPass, 2, { { { 1, 1 }, { 5, 0 } } }, {} },
    /* band4HighPass3 */ { FilterKind::highPass, 2, {}, { { { 1, 1 }, { 5, 1 } } } },
} };

} // namespace zenvar::bandTreeLayout
