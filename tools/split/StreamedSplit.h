#pragma once

#include "tools/split/SplitEngine.h"

#include <functional>
#include <vector>

namespace zenvar::split
{

class BandFiles;
class InputFile;

/** Streams an input through the engine into the band files: the calling thread reads each block
    and splits it into its four bands, while worker threads encode and write the bands of the
    blocks before it, each band file on one worker (BlockPipeline). With one worker, it writes
    the four files in turn, band 1 first.

    The band files hold the same bytes whatever the number of workers: every block is split in
    order on one thread, only when its bands are written changes. [main thread] */
class StreamedSplit
{
public:
    /** Takes every finished block in order, on the calling thread: the input, the four bands it
        gave, the samples in the block and the samples of the input done so far. May throw to stop
        the split (to honour a signal, say). */
    using BlockTaker = std::function<void (const juce::AudioBuffer<float>& input, const SplitEngine::BandBuffers& bands, int numSamples, juce::int64 samplesDone)>;

    /** The worker threads used when `requestedJobs` are asked for: at most one per band file, at
        least one; 0 asks for one per core but the one that reads and splits. */
    static int chooseNumWorkers (int requestedJobs);

    StreamedSplit (SplitEngine& engine, int numWorkers);

    /** Reads `input` from its start to its end in blocks of the engine's block size, splits every
        block and writes band k to `bandFiles`' file k; hands each finished block to
        `takeBlock`. Before each block it asks Interruption whether a signal
        asked it to stop. Throws the first Failure of any thread, after every worker has stopped. */
    void run (InputFile& input, BandFiles& bandFiles, const BlockTaker& takeBlock);

private:
    struct BlockSlot
    {
        juce::AudioBuffer<float> input;
        int numSamples = 0;
        juce::int64 samplesDone = 0;
        SplitEngine::BandBuffers bands;
    };

    SplitEngine& engine;
    int numWorkers;
    std::vector<BlockSlot> slots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StreamedSplit)
};

} // namespace zenvar::split
