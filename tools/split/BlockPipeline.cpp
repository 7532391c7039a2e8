/*
 * The calling thread of run() reads and drains, and one thread per worker processes the blocks.
 * run() resets the shared counts, starts the workers and then calls readAndDrain. Each worker
 * loops in runWorker, sleeping through sleepUntil until blocksRead passes its next block, and then
 * stores its own finished count. The reader drains up to the lowest of those counts. stopAll sets
 * stopping and wakes both channels, which makes every sleepUntil return false, so each thread
 * leaves its loop and run() can join them.
 */
#include "tools/split/BlockPipeline.h"

#include <algorithm>
#include <cassert>
#include <thread>

namespace zenvar::split
{

void BlockPipeline::SleepChannel::wakeAll()
{
    // Taking the lock orders this wake-up after a sleeper's last look at the count, or before it.
    {
        // A sleeper holds this mutex from its last check of the predicate until wait releases it,
        // so getting the lock here cannot fall between those two steps.
        const std::lock_guard<std::mutex> lock (mutex);
    }

    condition.notify_all();
}

//==============================================================================
BlockPipeline::BlockPipeline (int slots, int lanes, int workers)
    : numSlots (std::max (2, slots))
    , numLanes (std::max (1, lanes))
    , numWorkers (std::clamp (workers, 1, numLanes))
    , blocksFinished (new std::atomic<std::int64_t>[(size_t) numWorkers])
    , workerFailures ((size_t) numWorkers)
{
}

BlockPipeline::~BlockPipeline() = default;

std::int64_t BlockPipeline::run (const Stages& stages)
{
    // Everything is reset before any worker starts, because workers and the reader read these
    // counts from their first step, and a second run() must not see the first run's counts.
    blocksRead = 0;
    inputEnded = false;
    stopping = false;
    readerWaitsFor = 0;

    for (int worker = 0; worker < numWorkers; ++worker)
    {
        blocksFinished[(size_t) worker] = 0;
        workerFailures[(size_t) worker] = nullptr;
    }

    std::vector<std::thread> threads;
    std::exception_ptr ownFailure;
    std::int64_t numBlocks = 0;

    try
    {
        for (int worker = 0; worker < numWorkers; ++worker)
            threads.emplace_back ([this, worker, &stages] { runWorker (worker, stages); });

        numBlocks = readAndDrain (stages);
    }
    catch (...)
    {
        // Waking the workers here is needed before the joins below: a worker asleep waiting for a
        // block would otherwise never return, and join would hang.
        ownFailure = std::current_exception();
        stopAll();
    }

    for (auto& thread : threads)
        thread.join();

    // The exceptions are rethrown only after every thread has joined, so no stage callback is
    // still running once run() leaves.
    for (const auto& failure : workerFailures)
        if (failure != nullptr)
            std::rethrow_exception (failure);

    if (ownFailure != nullptr)
        std::rethrow_exception (ownFailure);

    return numBlocks;
}

//==============================================================================
std::int64_t BlockPipeline::readAndDrain (const Stages& stages)
{
    // read - drained is the number of slots holding a block that is not yet drained.
    std::int64_t read = 0, drained = 0;

    for (;;)
    {
        // The slot of block `read` is free once block read - numSlots is drained. Waiting for half
        // the ring at a time lets the workers run on while this thread sleeps.
        if (read - drained >= numSlots && ! waitForEveryWorker (drained + std::max (1, numSlots / 2)))
            return read;

        // Drains whatever every worker has already finished, even when no wait was needed, so
        // slots come free early.
        drained = drainFinished (stages, drained, getBlocksFinishedByEveryWorker());

        if (! stages.read (getSlotOfBlock (read, numSlots)))
            break;

        // Stored after read() has filled the slot, so a worker that loads this count also sees the
        // slot's contents.
        blocksRead.store (++read);

        if (workerChannel.numSleeping.load() > 0)
            workerChannel.wakeAll();
    }

    // Set after the last store of blocksRead, so a worker that sees inputEnded also sees the final
    // count and can tell that no more blocks will come.
    inputEnded.store (true);
    workerChannel.wakeAll();

    if (! waitForEveryWorker (read))
        return read;

    drainFinished (stages, drained, read);
    return read;
}

bool BlockPipeline::waitForEveryWorker (std::int64_t blocks)
{
    readerWaitsFor.store (blocks);
    // readerWaitsFor lets each worker wake the reader only once it has itself reached the target.
    // The predicate still takes the minimum over all workers.
    return sleepUntil (readerChannel, [this, blocks] { return getBlocksFinishedByEveryWorker() >= blocks; });
}

std::int64_t BlockPipeline::drainFinished (const Stages& stages, std::int64_t drained, std::int64_t finished)
{
    for (; drained < finished; ++drained)
        stages.drain (getSlotOfBlock (drained, numSlots));

    return drained;
}

std::int64_t BlockPipeline::getBlocksFinishedByEveryWorker() const noexcept
{
    // numWorkers is at least 1, so entry 0 always exists. A block counts as finished only when the
    // slowest worker has finished it.
    auto finished = blocksFinished[0].load();

    for (int worker = 1; worker < numWorkers; ++worker)
        finished = std::min (finished, blocksFinished[(size_t) worker].load());

    return finished;
}

//==============================================================================
void BlockPipeline::runWorker (int worker, const Stages& stages)
{
    try
    {
        for (std::int64_t block = 0;; ++block)
        {
            const auto isRead = [this, block] { return blocksRead.load() > block; };

            // Waking because inputEnded is set does not mean this block was read, so isRead() is
            // checked again. A false result from sleepUntil means the run was stopped.
            if (! sleepUntil (workerChannel, [this, &isRead] { return isRead() || inputEnded.load(); }) || ! isRead())
                return;

            const auto slot = getSlotOfBlock (block, numSlots);

            // Example: with 5 lanes on 2 workers, worker 1 runs lanes 1 and 3 on each block,
            // always in that order.
            for (int lane = worker; lane < numLanes; lane += numWorkers)
                stages.process (lane, slot);

            // Stored after every lane of this worker has run, so the reader sees their output when
            // it drains this block.
            blocksFinished[(size_t) worker].store (block + 1);

            if (readerChannel.numSleeping.load() > 0 && block + 1 >= readerWaitsFor.load())
                readerChannel.wakeAll();
        }
    }
    catch (...)
    {
        // Each worker writes only its own entry, and run() reads the entries after the joins, so
        // this needs no lock.
        workerFailures[(size_t) worker] = std::current_exception();
        stopAll();
    }
}

void BlockPipeline::stopAll() noexcept
{
    stopping.store (true);
    readerChannel.wakeAll();
    workerChannel.wakeAll();
}

template <typename Condition>
bool BlockPipeline::sleepUntil (SleepChannel& channel, Condition isReady)
{
    // The fast path skips the announcement and the lock when the condition already holds.
    if (isReady())
        return ! stopping.load();

    // Announce the sleep before the last look at the count (see the members' comment).
    channel.numSleeping.fetch_add (1);

    {
        std::unique_lock<std::mutex> lock (channel.mutex);
        // The predicate is checked again under the lock after each wake-up, so spurious wake-ups
        // and wake-ups meant for other sleepers do no harm.
        channel.condition.wait (lock, [this, &isReady] { return stopping.load() || isReady(); });
    }

    channel.numSleeping.fetch_sub (1);
    // Returns false when stopped, even if the condition also holds, so the caller stops instead of
    // going on with its work.
    return ! stopping.load();
}

} // namespace zenvar::split
