#include "tools/split/StreamedSplit.h"

#include "tools/split/BandFiles.h"
#include "tools/split/InputFile.h"
#include "tools/split/Interruption.h"

#include <future>
#include <thread>

namespace zenvar::split
{

namespace
{
/** Samples per channel in one batch: enough that starting the writers' threads costs nothing
    worth measuring, few enough that two batches of even 65536-sample blocks stay within tens of
    megabytes. */
constexpr int samplesPerBatch = 65536;

/** Waits for every writer of a batch; throws the first failure among them. */
void finishWrites (std::vector<std::future<void>>& writes)
{
    for (auto& write : writes)
        write.get();

    writes.clear();
}
} // namespace

int StreamedSplit::chooseNumWriters (int filesAtOnce)
{
    // Each input's reading and splitting keeps a core of its own: on two cores one writer finishes
    // a split faster than four that fight that thread for the second core.
    const auto cores = (int) std::thread::hardware_concurrency();
    return juce::jlimit (1, SplitEngine::numBands, cores / std::max (1, filesAtOnce) - 1);
}

StreamedSplit::StreamedSplit (SplitEngine& engineToRun, int writers)
    : engine (engineToRun)
    , numWriters (juce::jlimit (1, SplitEngine::numBands, writers))
    , blocksPerBatch (std::max (1, samplesPerBatch / engineToRun.getMaxBlockSize()))
    , blocks ((size_t) (2 * blocksPerBatch))
{
    for (auto& block : blocks)
    {
        block.input.setSize (engine.getNumChannels(), engine.getMaxBlockSize());
        block.bands = engine.createBandBuffers();
    }
}

void StreamedSplit::run (InputFile& input, BandFiles& bandFiles, const BlockTaker& takeBlock)
{
    juce::int64 samplesDone = 0;
    std::vector<std::future<void>> writes; // of the batch before the one being read; waited for on the way out too

    for (int batch = 0;; ++batch)
    {
        const auto firstBlock = (batch % 2) * blocksPerBatch;
        const auto numBlocksFilled = readAndSplitBatch (input, firstBlock, samplesDone, takeBlock);
        finishWrites (writes);

        if (numBlocksFilled == 0)
            return;

        for (int writer = 0; writer < numWriters; ++writer)
            writes.push_back (std::async (std::launch::async, [this, &bandFiles, firstBlock, numBlocksFilled, writer]
            {
                writeBatch (bandFiles, firstBlock, numBlocksFilled, writer);
            }));
    }
}

int StreamedSplit::readAndSplitBatch (InputFile& input, int firstBlock, juce::int64& samplesDone, const BlockTaker& takeBlock)
{
    for (int filled = 0; filled < blocksPerBatch; ++filled)
    {
        Interruption::throwIfRequested();
        auto& block = blocks[(size_t) (firstBlock + filled)];
        block.numSamples = input.readNextBlock (block.input, engine.getMaxBlockSize());

        if (block.numSamples <= 0)
            return filled;

        engine.process (block.input, block.numSamples, block.bands);
        samplesDone += block.numSamples;
        takeBlock (block.input, block.bands, block.numSamples, samplesDone);
    }

    return blocksPerBatch;
}

void StreamedSplit::writeBatch (BandFiles& bandFiles, int firstBlock, int numBlocksFilled, int writer) const
{
    for (auto band = writer; band < SplitEngine::numBands; band += numWriters)
        for (int index = firstBlock; index < firstBlock + numBlocksFilled; ++index)
            bandFiles.writeBand (band, blocks[(size_t) index].bands[(size_t) band], blocks[(size_t) index].numSamples);
}

} // namespace zenvar::split
