#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zenvar::split
{

/** Streams blocks from one reading thread through a fixed number of lanes that run on worker
    threads, the way a host's engine hands a block to each plug-in instance on a thread of its own.

    The blocks live in a ring of `numSlots` slots that the caller owns and indexes by slot number.
    The calling thread reads block b into slot b % numSlots while the workers process earlier
    blocks; each worker runs its lanes (lane l belongs to worker l % numWorkers) on every block, in
    block order and lane order. Once every lane has finished a block, the calling thread drains it
    (in block order) before it reads a new block into that slot. So reading, processing and
    draining overlap, every lane sees every block in order, and the bytes a lane produces do not
    depend on when it runs.

    Hand-over protocol: the reading thread publishes the count of blocks read, and each worker the
    count of blocks it has finished. A store of a count makes the slot contents written before it
    visible to the thread that loads the count (sequentially consistent atomics, see the members);
    a slot's contents are written by one side only between two such points. A thread that finds
    nothing to do sleeps on a condition variable, and a thread that publishes a count wakes it only
    when someone sleeps; the lock guards the sleeping, never the blocks.

    A failure in any stage (an exception thrown by a callback) stops every thread after the block
    in hand, and run() throws it once the workers have joined: a worker's failure (the lowest
    worker's if several failed), or else the calling thread's own. */
class BlockPipeline
{
public:
    /** What the pipeline runs. All may throw to stop the run. */
    struct Stages
    {
        /** Fills `slot` with the next block; returns false, leaving the slot alone, at the end of
            the input. [calling thread] */
        std::function<bool (int slot)> read;

        /** Runs lane `lane` on the block in `slot`. Runs on a worker thread; each lane always on
            the same one. Lanes on different workers run at the same time, so a lane may touch only
            its own part of the slot besides reading the input. */
        std::function<void (int lane, int slot)> process;

        /** Takes the finished block in `slot` (every lane has run on it), in block order.
            [calling thread] */
        std::function<void (int slot)> drain;
    };

    /** A pipeline of `numLanes` lanes on min(numWorkers, numLanes) worker threads (at least one),
        over a ring of `numSlots` slots (at least 2). */
    BlockPipeline (int numSlots, int numLanes, int numWorkers);
    ~BlockPipeline();

    /** Reads, processes and drains every block of the input; returns the number of blocks. Throws
        the first failure of a stage after every worker has stopped. */
    std::int64_t run (const Stages& stages);

    int getNumSlots() const noexcept { return numSlots; }
    int getNumWorkers() const noexcept { return numWorkers; }

    static int getSlotOfBlock (std::int64_t block, int numSlots) noexcept { return (int) (block % numSlots); }

private:
    /** Where threads sleep while waiting for one kind of count: the reading thread for the
        workers' counts, the workers for the count of blocks read. */
    struct SleepChannel
    {
        std::mutex mutex;
        std::condition_variable condition;
        std::atomic<int> numSleeping { 0 };

        void wakeAll();
    };

    void runWorker (int worker, const Stages& stages);
    std::int64_t readAndDrain (const Stages& stages);
    bool waitForEveryWorker (std::int64_t blocks);
    std::int64_t drainFinished (const Stages& stages, std::int64_t drained, std::int64_t finished);
    std::int64_t getBlocksFinishedByEveryWorker() const noexcept;
    void stopAll() noexcept;

    template <typename Condition>
    bool sleepUntil (SleepChannel& channel, Condition isReady);

    int numSlots, numLanes, numWorkers;

    // Counts are stored and loaded sequentially consistent: besides handing the slots over
    // (release/acquire would do), a publisher's store and its look at numSleeping must not pass
    // a sleeper's announcement and its look at the count, or a wake-up could be lost.
    std::atomic<std::int64_t> blocksRead { 0 };
    std::atomic<bool> inputEnded { false }, stopping { false };
    std::unique_ptr<std::atomic<std::int64_t>[]> blocksFinished; // one per worker
    std::atomic<std::int64_t> readerWaitsFor { 0 };               // the count every worker must reach
    std::vector<std::exception_ptr> workerFailures;               // each written by its worker only

    SleepChannel readerChannel, workerChannel;
};

} // namespace zenvar::split
