/*
 * Runs the band tree by handing its packed state to the wavefront, either with one fixed design
 * per crossover for every sample or with a ramp batch whose per-sample designs are first staged in
 * the tree's rampStepDesigns scratch. Both process overloads take the eight-lane path only when
 * built with AVX lanes and laneWidth is eight, and the four-lane path otherwise. getFilter goes
 * the other way: it finds a node's sections through bandTreeLayout::nodePlaces and copies their
 * state out of the quads into a freshly designed CrossoverFilter.
 */
#include "BandTree.h"

#include "engine/tree/BandTreeLayout.h"
#include "engine/tree/Wavefront.h"

#include <cmath>
#include <utility>

namespace zenvar
{

namespace
{
// FixedDesigns gives the wavefront the same three crossover designs at every sample of the run.
void runFourLanes (BandTree::PackedSections& s, const StereoFrame* input, BandFrame* output, int numSamples, const std::array<ButterworthDesign, numCrossovers>& designs) noexcept
{
    runWavefront<Float4> (s, FixedDesigns<Float4> (designs), input, output, numSamples);
}

// The run's length comes from the batch, and `steps` must have room for maxRampSteps entries.
void runFourLanes (BandTree::PackedSections& s, const StereoFrame* input, BandFrame* output, const DesignBatch& batch, BandTree::RampStepDesign* steps) noexcept
{
    runWavefront<Float4> (s, RampStepDesigns<Float4> (batch, steps), input, output, batch.length);
}

#if ZENVAR_HAS_AVX_LANES
ZENVAR_AVX_FUNCTION void runEightLanes (BandTree::PackedSections& s, const StereoFrame* input, BandFrame* output, int numSamples, const std::array<ButterworthDesign, numCrossovers>& designs) noexcept
{
    runWavefront<Float8> (s, FixedDesigns<Float8> (designs), input, output, numSamples);
}

ZENVAR_AVX_FUNCTION void runEightLanes (BandTree::PackedSections& s, const StereoFrame* input, BandFrame* output, const DesignBatch& batch, BandTree::RampStepDesign* steps) noexcept
{
    runWavefront<Float8> (s, RampStepDesigns<Float8> (batch, steps), input, output, batch.length);
}

#endif

// Pair 0 is lanes 0-1 and pair 1 is lanes 2-3, moved into lanes 0-1 with zeros above. For example,
// pair 1 of (a, b, c, d) gives (c, d, 0, 0).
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
    // An empty or negative count returns before any state is touched.
    if (numSamples <= 0)
        return;

#if ZENVAR_HAS_AVX_LANES
    // The constructor's getUsableLaneWidth has already narrowed an eight the processor cannot run
    // to four.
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
        return runEightLanes (sections, input, output, batch, rampStepDesigns.data());
#endif

    runFourLanes (sections, input, output, batch, rampStepDesigns.data());
}

void BandTree::reset() noexcept
{
    // Only the recursions' delays are cleared; designs are passed in with each run and are not
    // kept.
    sections = {};
}

bool BandTree::hasFiniteState() const noexcept
{
    // Every lane of all nine quads, in both delays, is checked, so one non-finite lane is enough
    // to fail.
    for (const auto* quads : { &sections.delay1, &sections.delay2 })
        for (const auto& quad : *quads)
            for (int lane = 0; lane < 4; ++lane)
                if (! std::isfinite (quad.getLane (lane)))
                    return false;

    return true;
}

int BandTree::getCrossoverOf (Node node) noexcept
{
    return bandTreeShape::shapeOf (node).crossover;
}

CrossoverFilter BandTree::getFilter (Node node, const ButterworthDesign& design, float sampleRateHz) const noexcept
{
    const auto& places = bandTreeLayout::nodePlaces[static_cast<std::size_t> (node)];
    const auto kind = bandTreeShape::shapeOf (node).kind;
    CrossoverFilter filter;
    filter.setSampleRate (sampleRateHz);

    if (kind == FilterKind::lowPass)
        filter.applyLowPass (design);
    else if (kind == FilterKind::highPass)
        filter.applyHighPass (design);
    else
        filter.applyAllPass (design);

    for (int i = 0; i < 2; ++i)
    {
        // The shared first sections appear as both low[0] and high[0] of a node, so both cascades
        // get the same state. Cascades the kind does not use have quad -1 and are skipped, which
        // leaves those sections as new.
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
