#include "BandSplitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    if (std::isnan (frequencyHz) || index < 0 || index >= numCrossovers)
        return;

    ramps[static_cast<size_t> (index)].setTargetValue (std::clamp (frequencyHz, lowestCrossoverHz, highestCrossoverHz));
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

    runBands = bandFrames.data();

    if (sharedRuns == nullptr)
        return runTree (maxLength, bandFrames.data());

    return shareRun (maxLength);
}

int BandSplitter::shareRun (int maxLength) noexcept
{
    // After a long while without sharing, only some runs are looked up and offered: the same
    // runs in every splitter, chosen by their first frame, so that a splitter that offers now and
    // then and one that looks now and then still meet.
    const auto isSampled = isSampledRun();
    const auto lookingUp = runsSinceLastTaken++ < runsBeforeLookingLess || isSampled;
    const auto offering = blocksWithoutTakers < blocksBeforeOfferingLess || isSampled;

    if (! lookingUp && ! offering)
        return runTree (maxLength, bandFrames.data());

    const auto before = getState (maxLength);
    const auto fingerprint = SharedRuns::fingerprintOf (before, inputFrames.data());

    if (lookingUp)
    {
        SplitterState after;

        if (const auto length = sharedRuns->take (fingerprint, before, inputFrames.data(), bandFrames.data(), after); length > 0)
        {
            setState (after);
            ++numRunsTaken;
            runsSinceLastTaken = 0;
            return length;
        }
    }

    // Computed straight into a shared slot where one is free, so offering the run costs no copy
    // of its bands.
    auto* bands = offering ? sharedRuns->claim (lease) : nullptr;
    const auto length = runTree (maxLength, bands != nullptr ? bands : bandFrames.data());

    if (bands != nullptr)
    {
        sharedRuns->publish (lease, fingerprint, before, getState (maxLength), inputFrames.data(), length);
        hasOfferedThisBlock = true;
        runBands = bands;
    }

    return length;
}

int BandSplitter::runTree (int maxLength, BandFrame* bands) noexcept
{
    if (! needsDesign())
    {
        tree.process (inputFrames.data(), bands, maxLength, designs);
        return maxLength;
    }

    designBatch (maxLength);
    tree.process (inputFrames.data(), bands, batch);

    // Between runs the filters hold the designs of the last sample processed, as ReferenceBandSplitter's
    // do.
    for (int crossover = 0; crossover < numCrossovers; ++crossover)
        designs[static_cast<std::size_t> (crossover)] = batch.get (crossover, batch.length - 1);

    designsAreCurrent = true;
    return batch.length;
}

bool BandSplitter::isSampledRun() const noexcept
{
    // One run in sixteen, as a hash of the first frame's bits picks them.
    std::uint64_t frame;
    std::memcpy (&frame, inputFrames[0].channels.data(), sizeof (frame));
    return ((frame * 0x9e3779b97f4a7c15u) >> 60) == 0;
}

void BandSplitter::noteWhetherOffersAreTaken() noexcept
{
    // Judged a block later: the instances that take a run usually run after the one that offers it.
    if (sharedRuns == nullptr || ! hasOfferedThisBlock)
        return;

    blocksWithoutTakers = sharedRuns->wasTaken (lease) ? 0 : blocksWithoutTakers + 1;
    hasOfferedThisBlock = false;
}

SplitterState BandSplitter::getState (int requestedLength) const noexcept
{
    return { tree.getSections(), designs, ramps, sampleRate, designsAreCurrent ? 1 : 0, static_cast<std::int32_t> (tree.getLaneWidth()), requestedLength, 0 };
}

void BandSplitter::setState (const SplitterState& state) noexcept
{
    tree.setSections (state.sections);
    designs = state.designs;
    ramps = state.ramps;
    designsAreCurrent = state.designsAreCurrent != 0;
}

void BandSplitter::designBatch (int maxLength) noexcept
{
    auto longestRamp = 1;

    for (const auto& ramp : ramps)
        longestRamp = std::max (longestRamp, ramp.getRemainingSteps());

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
