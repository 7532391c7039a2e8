#pragma once

#include "tools/split/Host.h"

#include <functional>
#include <vector>

namespace zenvar::split
{

class BandFiles;
class InputFile;

/** Streams an input through the four instances into the band files, with each instance on a
    worker thread as a host's engine runs it, while the calling thread reads the blocks that
    follow (BlockPipeline). A worker writes the band files of its own instances, so the four files
    are written side by side too. With one worker, the four instances take turns on it, first
    instance first.

    The band files hold the same bytes whatever the number of workers: every instance still runs
    on every block in order, only when it runs changes. [main thread] */
class StreamedSplit
{
public:
    /** Takes every finished block in order, on the calling thread: the input, the four bands it
        gave, the samples in the block and the samples of the input done so far. May throw to stop
        the split (to honour a signal, say). */
    using BlockTaker = std::function<void (const juce::AudioBuffer<float>& input, const Host::BandBuffers& bands, int numSamples, juce::int64 samplesDone)>;

    /** The worker threads used when `requestedJobs` are asked for: at most one per instance, at
        least one; 0 asks for one per core. */
    static int chooseNumWorkers (int requestedJobs);

    StreamedSplit (Host& host, int numWorkers);

    /** Reads `input` from its start to its end in blocks of the host's block size, runs every
        block through the four instances and writes band k to `bandFiles`' file k; hands each
        finished block to `takeBlock`. Before each block it asks Interruption whether a signal
        asked it to stop. Throws the first Failure of any thread, after every worker has stopped. */
    void run (InputFile& input, BandFiles& bandFiles, const BlockTaker& takeBlock);

private:
    struct BlockSlot
    {
        juce::AudioBuffer<float> input;
        int numSamples = 0;
        juce::int64 samplesDone = 0;
        Host::BandBuffers bands;
    };

    Host& host;
    int numWorkers;
    std::vector<BlockSlot> slots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StreamedSplit)
};

} // namespace zenvar::split
