#pragma once

#include "engine/design/CrossoverFilter.h"
#include "engine/tree/BandTree.h"

#include <array>
#include <cstddef>

namespace zenvar::bandTreeShape
{

/* The band tree's shape, written once: nine Linkwitz-Riley filters, what each is and what feeds
   it, and which of them give the four bands.

       input ─┬─ band1LowPass1 ── band1AllPass2 ── band1AllPass3 ───────────────────── band 1
              └─ highPass1 ─┬─ band2LowPass2 ── band2AllPass3 ──────────────────────── band 2
                            └─ highPass2 ─┬─ band3LowPass3 ─────────────────────────── band 3
                                          └─ band4HighPass3 ────────────────────────── band 4

   Each band passes through an all-pass at every crossover whose split it does not take part in,
   so the four bands add up to an all-pass of the input. ReferenceBandSplitter runs this table as
   it stands; BandTreeLayout.h packs it into vector lanes and Wavefront.h wires the packing, both
   proven against this table when they compile. */

using Node = BandTree::Node;

/** What feeds a filter: the tree's input, or another filter's output. */
constexpr int treeInput = -1;

struct NodeShape
{
    FilterKind kind;
    int crossover; // 0..2
    int input;     // a Node, or treeInput
};

constexpr std::array<NodeShape, BandTree::numNodes> nodes { {
    /* band1LowPass1  */ { FilterKind::lowPass, 0, treeInput },
    /* band1AllPass2  */ { FilterKind::allPass, 1, BandTree::band1LowPass1 },
    /* band1AllPass3  */ { FilterKind::allPass, 2, BandTree::band1AllPass2 },
    /* highPass1      */ { FilterKind::highPass, 0, treeInput },
    /* band2LowPass2  */ { FilterKind::lowPass, 1, BandTree::highPass1 },
    /* band2AllPass3  */ { FilterKind::allPass, 2, BandTree::band2LowPass2 },
    /* highPass2      */ { FilterKind::highPass, 1, BandTree::highPass1 },
    /* band3LowPass3  */ { FilterKind::lowPass, 2, BandTree::highPass2 },
    /* band4HighPass3 */ { FilterKind::highPass, 2, BandTree::highPass2 },
} };

/** The filter whose output is each band. */
constexpr std::array<Node, numBands> bandNodes { BandTree::band1AllPass3, BandTree::band2AllPass3,
                                                 BandTree::band3LowPass3, BandTree::band4HighPass3 };

constexpr const NodeShape& shapeOf (int node) { return nodes[static_cast<std::size_t> (node)]; }

/** Whether `node` runs its low cascade (low-pass and all-pass) or its high cascade (high-pass and
    all-pass). */
constexpr bool usesLowCascade (int node) { return shapeOf (node).kind != FilterKind::highPass; }
constexpr bool usesHighCascade (int node) { return shapeOf (node).kind != FilterKind::lowPass; }

/** The depth of a filter's first section: sections one after another are one level apart, so a
    filter's two sections take two levels and the filter it feeds starts below them. */
constexpr int levelOfFirstSection (int node)
{
    const auto input = shapeOf (node).input;
    return input == treeInput ? 0 : levelOfFirstSection (input) + 2;
}

/** Every filter comes after the filter that feeds it, so running them in table order serves. */
constexpr bool isInFeedOrder()
{
    for (int node = 0; node < BandTree::numNodes; ++node)
        if (shapeOf (node).input >= node)
            return false;

    return true;
}

static_assert (isInFeedOrder(), "a filter must come after the filter that feeds it");

} // namespace zenvar::bandTreeShape
