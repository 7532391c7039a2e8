#include "tools/split/StreamedSplit.h"

#include "tools/split/BandFiles.h"
#include "tools/split/BlockPipeline.h"
#include "tools/split/InputFile.h"
#include "tools/split/Interruption.h"

#include <thread>

namespace zenvar::split
{

namespace
{
/** Blocks in flight: enough for the reading thread to stay ahead of the workers while it sleeps
    through half of them, few enough that even 65536-sample blocks stay within tens of megabytes. */
constexpr int numSlots = 16;
} // namespace

int StreamedSplit::chooseNumWorkers (int requestedJobs)
{
    // By default the calling thread, which reads and splits every block, keeps a core of its own:
    // on two cores one writer finishes a split in about half the time four take.
    const auto jobs = requestedJobs > 0 ? requestedJobs : (int) std::thread::hardware_concurrency() - 1;
    return juce::jlimit (1, SplitEngine::numBands, jobs);
}

StreamedSplit::StreamedSplit (SplitEngine& engineToRun, int workers)
    : engine (engineToRun)
    , numWorkers (juce::jlimit (1, SplitEngine::numBands, workers))
    , slots ((size_t) numSlots)
{
    for (auto& slot : slots)
    {
        slot.input.setSize (engine.getNumChannels(), engine.getMaxBlockSize());
        slot.bands = engine.createBandBuffers();
    }
}

void StreamedSplit::run (InputFile& input, BandFiles& bandFiles, const BlockTaker& takeBlock)
{
    juce::int64 samplesRead = 0;
    BlockPipeline pipeline (numSlots, SplitEngine::numBands, numWorkers);

    BlockPipeline::Stages stages;

    stages.read = [&] (int slotIndex)
    {
        Interruption::throwIfRequested();
        auto& slot = slots[(size_t) slotIndex];
        slot.numSamples = input.readNextBlock (slot.input, engine.getMaxBlockSize());

        if (slot.numSamples <= 0)
            return false;

        engine.process (slot.input, slot.numSamples, slot.bands);
        samplesRead += slot.numSamples;
        slot.samplesDone = samplesRead;
        return true;
    };

    stages.process = [this, &bandFiles] (int band, int slotIndex)
    {
        const auto& slot = slots[(size_t) slotIndex];
        bandFiles.writeBand (band, slot.bands[(size_t) band], slot.numSamples);
    };

    stages.drain = [this, &takeBlock] (int slotIndex)
    {
        const auto& slot = slots[(size_t) slotIndex];
        takeBlock (slot.input, slot.bands, slot.numSamples, slot.samplesDone);
    };

    pipeline.run (stages);
}

} // namespace zenvar::split
