/*
 * Feeds blocks through the band tree in runs. splitIntoBands() copies frames into inputFrames, and
 * runTree() either runs them with the held designs or, when a ramp runs or the designs are stale,
 * designs a batch and runs only that many. prepare() and setCrossoverTarget() mark the designs
 * stale.
 */
#include "BandSplitter.h"

#include <algorithm>
#include <cmath>

namespace zenvar
{

BandSplitter::BandSplitter (LaneWidth laneWidth) noexcept
    : tree (laneWidth)
    , designLanes (getDesignLanes (tree.getLaneWidth()))
    , ramps { LinearRamp (parameterTable[0].defaultValue),
              LinearRamp (parameterTable[1].defaultValue),
              LinearRamp (parameterTable[2].defaultValue) }
{
}

void BandSplitter::prepare (double sampleRateHz) noexcept
{
    // The test is written as a negation so that NaN, which fails every comparison, is rejected
    // too.
    if (! (std::isfinite (sampleRateHz) && sampleRateHz > 0.0))
        return;

    sampleRate = static_cast<float> (sampleRateHz);
    tree.reset();

    for (auto& ramp : ramps)
        ramp.reset (sampleRateHz, 0.01);

    designsAreCurrent = false;
}

void BandSplitter::setCrossoverTarget (int index, float frequencyHz) noexcept
{
    // NaN is checked first because std::clamp passes it through unchanged; an infinity clamps to
    // 20 or 20000 Hz.
    if (std::isnan (frequencyHz) || index < 0 || index >= numCrossovers)
        return;

    ramps[static_cast<size_t> (index)].setTargetValue (std::clamp (frequencyHz, lowestCrossoverHz, highestCrossoverHz));
    // The designs are marked stale even when the ramp ignores an approximately equal target, which
    // costs one single-sample design.
    designsAreCurrent = false;
}

bool BandSplitter::isRamping() const noexcept
{
    return ramps[0].isSmoothing() || ramps[1].isSmoothing() || ramps[2].isSmoothing();
}

CrossoverFilter BandSplitter::getFilter (Node node) const noexcept
{
    return tree.getFilter (node, designs[static_cast<std::size_t> (BandTree::getCrossoverOf (node))], sampleRate);
}

int BandSplitter::splitIntoBands (const float* const* channels, int numChannels, int start, int numSamplesLeft) noexcept
{
    const auto maxLength = std::min (numSamplesLeft, maxRunLength);

    for (int n = 0; n < maxLength; ++n)
    {
        const auto left = numChannels > 0 ? channels[0][start + n] : 0.0f;
        const auto right = numChannels > 1 ? channels[1][start + n] : 0.0f;
        inputFrames[static_cast<std::size_t> (n)].channels = { left, right };
    }

    return runTree (maxLength);
}

int BandSplitter::runTree (int maxLength) noexcept
{
    // Nothing is ramping and the held designs match the ramps' values, so the whole run uses them.
    if (! needsDesign())
    {
        tree.process (inputFrames.data(), bandFrames.data(), maxLength, designs);
        return maxLength;
    }

    designBatch (maxLength);
    tree.process (inputFrames.data(), bandFrames.data(), batch);

    // Between runs the filters hold the designs of the last sample processed, as ReferenceBandSplitter's
    // do.
    for (int crossover = 0; crossover < numCrossovers; ++crossover)
        designs[static_cast<std::size_t> (crossover)] = batch.get (crossover, batch.length - 1);

    designsAreCurrent = true;
    return batch.length;
}

void BandSplitter::designBatch (int maxLength) noexcept
{
    // Starting at 1 lets stale designs with no ramp running, as after prepare(), still be
    // redesigned for one sample.
    auto longestRamp = 1;

    for (const auto& ramp : ramps)
        longestRamp = std::max (longestRamp, ramp.getRemainingSteps());

    // With 256 frames gathered and 100 ramp steps left, the batch covers at most 100 samples. The
    // samples after the ramp then take the design-free path on the next run.
    batch.length = std::min ({ DesignBatch::maxLength, maxLength, longestRamp });

    // A crossover that is not ramping holds its target for the whole batch: one design serves.
    for (int crossover = 0; crossover < numCrossovers; ++crossover)
        batch.isRowConstant[static_cast<std::size_t> (crossover)] = ! ramps[static_cast<std::size_t> (crossover)].isSmoothing();

    // Advancing the ramps side by side gives the values that advancing the three in turn would
    // give: they are independent.
    LinearRamp::fillNextValuesTogether (ramps, { batch.getCutoffs (0), batch.getCutoffs (1), batch.getCutoffs (2) }, batch.length);

    batch.design (sampleRate, designLanes);
}

} // namespace zenvar
