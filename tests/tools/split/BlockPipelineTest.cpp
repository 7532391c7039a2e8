// The block hand-over of zenvar-split's worker threads: every lane sees every block once and in
// order, a slot is never refilled before it is drained, lanes on different workers overlap, and a
// failure anywhere stops every thread and reaches the caller. Built into the ThreadSanitizer run,
// which sees a slot read or written on the wrong side of the hand-over.

#include "tools/split/BlockPipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

using zenvar::split::BlockPipeline;

namespace
{
/** What a slot holds: the block read into it, and what each lane made of it. */
struct Slot
{
    std::int64_t block = -1;
    std::vector<std::int64_t> laneResults;
};

std::int64_t laneResultFor (std::int64_t block, int lane)
{
    return block * 16 + lane;
}

/** Runs `numBlocks` blocks through a pipeline, recording what each stage saw. */
struct RecordingRun
{
    RecordingRun (int numSlots, int numLanes, std::int64_t blocks)
        : slots ((size_t) numSlots), blocksSeenByLane ((size_t) numLanes), numBlocks (blocks)
    {
        for (auto& slot : slots)
            slot.laneResults.assign ((size_t) numLanes, -1);
    }

    BlockPipeline::Stages makeStages()
    {
        BlockPipeline::Stages stages;

        stages.read = [this] (int slot)
        {
            if (blocksRead == numBlocks)
                return false;

            auto& filled = slots[(size_t) slot];

            if (filled.block >= (std::int64_t) blocksDrained.size())
                refilledBeforeDrained = true;

            filled.block = blocksRead++;
            return true;
        };

        stages.process = [this] (int lane, int slot)
        {
            auto& filled = slots[(size_t) slot];
            blocksSeenByLane[(size_t) lane].push_back (filled.block);
            filled.laneResults[(size_t) lane] = laneResultFor (filled.block, lane);
        };

        stages.drain = [this] (int slot)
        {
            const auto& filled = slots[(size_t) slot];
            blocksDrained.push_back (filled.block);

            for (size_t lane = 0; lane < filled.laneResults.size(); ++lane)
                if (filled.laneResults[lane] != laneResultFor (filled.block, (int) lane))
                    drainedUnfinishedLane = true;
        };

        return stages;
    }

    std::vector<Slot> slots;
    std::vector<std::vector<std::int64_t>> blocksSeenByLane; // each written by its lane's worker only
    std::vector<std::int64_t> blocksDrained;
    std::int64_t numBlocks, blocksRead = 0;
    bool refilledBeforeDrained = false, drainedUnfinishedLane = false;
};

std::vector<std::int64_t> firstBlocks (std::int64_t count)
{
    std::vector<std::int64_t> blocks;

    for (std::int64_t block = 0; block < count; ++block)
        blocks.push_back (block);

    return blocks;
}
} // namespace

TEST (ZenvarSplitBlockPipeline, EveryLaneSeesEveryBlockOnceInOrderAndEachBlockIsDrainedWhole)
{
    struct Case
    {
        int numSlots, numLanes, numWorkers;
        std::int64_t numBlocks;
    };

    // clang-format off
    const Case cases[] = {
        { 16, 4, 2, 5000 }, { 16, 4, 4, 5000 }, { 16, 4, 1, 3000 }, { 16, 4, 8, 3000 },
        { 2, 4, 4, 3000 }, { 3, 4, 3, 3000 }, { 2, 1, 1, 2000 },
        { 16, 4, 2, 0 }, { 16, 4, 4, 1 }, { 16, 4, 2, 15 }, { 16, 4, 2, 16 }, { 16, 4, 2, 17 },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("slots " + std::to_string (c.numSlots) + ", lanes " + std::to_string (c.numLanes) + ", workers "
                      + std::to_string (c.numWorkers) + ", blocks " + std::to_string (c.numBlocks));

        BlockPipeline pipeline (c.numSlots, c.numLanes, c.numWorkers);
        RecordingRun run (c.numSlots, c.numLanes, c.numBlocks);

        EXPECT_EQ (pipeline.run (run.makeStages()), c.numBlocks);
        EXPECT_EQ (pipeline.getNumWorkers(), std::min (c.numWorkers, c.numLanes));

        const auto expected = firstBlocks (c.numBlocks);
        EXPECT_EQ (run.blocksDrained, expected);
        EXPECT_FALSE (run.drainedUnfinishedLane);
        EXPECT_FALSE (run.refilledBeforeDrained);

        for (const auto& seen : run.blocksSeenByLane)
            EXPECT_EQ (seen, expected);
    }
}

TEST (ZenvarSplitBlockPipeline, LanesOnDifferentWorkersRunAtTheSameTime)
{
    // Lane 0 holds block 0 until lane 1 has started on it: that ends only if they overlap. The
    // deadline keeps a broken pipeline from hanging the suite.
    std::atomic<bool> laneOneStarted { false }, overlapped { false };
    std::int64_t blocksRead = 0;

    BlockPipeline::Stages stages;
    stages.read = [&] (int) { return blocksRead++ < 4; };
    stages.drain = [] (int) {};
    stages.process = [&] (int lane, int)
    {
        if (lane == 1)
            laneOneStarted = true;

        if (lane != 0 || overlapped)
            return;

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

        while (! laneOneStarted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();

        overlapped = laneOneStarted.load();
    };

    BlockPipeline pipeline (4, 2, 2);
    pipeline.run (stages);
    EXPECT_TRUE (overlapped);
}

TEST (ZenvarSplitBlockPipeline, AFailureInAnyStageStopsEveryThreadAndReachesTheCaller)
{
    enum class Stage { read, process, drain };

    struct Case
    {
        Stage failingStage;
        std::int64_t failingBlock;
        int numWorkers;
    };

    const Case cases[] = {
        { Stage::read, 0, 2 },     { Stage::read, 700, 4 },     { Stage::process, 0, 1 },
        { Stage::process, 700, 2 }, { Stage::process, 999, 4 }, { Stage::drain, 0, 2 },
        { Stage::drain, 700, 4 },
    };

    constexpr int numSlots = 8, numLanes = 4;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("stage " + std::to_string ((int) c.failingStage) + ", block " + std::to_string (c.failingBlock)
                      + ", workers " + std::to_string (c.numWorkers));

        std::vector<std::int64_t> slotBlocks (numSlots, -1);
        std::int64_t blocksRead = 0;
        std::atomic<std::int64_t> latestProcessed { -1 };

        BlockPipeline::Stages stages;
        stages.read = [&] (int slot)
        {
            if (c.failingStage == Stage::read && blocksRead == c.failingBlock)
                throw std::runtime_error ("read failed");

            slotBlocks[(size_t) slot] = blocksRead++;
            return blocksRead <= 100000;
        };
        stages.process = [&] (int lane, int slot)
        {
            const auto block = slotBlocks[(size_t) slot];

            if (c.failingStage == Stage::process && block == c.failingBlock && lane == numLanes - 1)
                throw std::runtime_error ("process failed");

            if (lane == numLanes - 1)
                latestProcessed = block;
        };
        stages.drain = [&] (int slot)
        {
            if (c.failingStage == Stage::drain && slotBlocks[(size_t) slot] == c.failingBlock)
                throw std::runtime_error ("drain failed");
        };

        BlockPipeline pipeline (numSlots, numLanes, c.numWorkers);
        const std::string expected[] = { "read failed", "process failed", "drain failed" };

        try
        {
            pipeline.run (stages);
            ADD_FAILURE() << "the failure did not reach the caller";
        }
        catch (const std::runtime_error& failure)
        {
            EXPECT_EQ (failure.what(), expected[(int) c.failingStage]);
        }

        // Every thread has stopped within the ring's reach of the failure, far from the input's end.
        EXPECT_LT (latestProcessed.load(), c.failingBlock + numSlots + 1);
    }
}
