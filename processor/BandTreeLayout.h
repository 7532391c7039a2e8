#pragma once

#include "processor/BandTree.h"

#include <array>

namespace zenvar::bandTreeLayout
{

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

   Level k of the tree works on sample t - k at step t (see Wavefront.h), so the quads of one step
   are independent of each other, and the tree computes on pairs of quads (QuadPair): 0-1, 2-3,
   4-5, 6-7 and 8-9, each in one eight-lane instruction where the processor has AVX. The order
   puts most inputs where their pair needs them. Lanes never mix: every lane runs exactly the
   operations, in the same order, that its section runs in the nine-filter definition
   (SectionArithmetic), and a shared recursion is the very computation that both sections of the
   definition repeat, so no packing can change a bit. */

/** Level k of the tree works on sample t - k at step t. */
constexpr int numLevels = 6;

struct QuadPlan
{
    int level;
    int crossover;
};

/** The level and crossover (0..2) of each quad. */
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

} // namespace zenvar::bandTreeLayout
