#pragma once

#include "tools/split/SplitEngine.h"

#include <functional>
#include <vector>

namespace zenvar::split
{

class BandFiles;
class InputFile;

/** Streams an input through the engine into the band files. The calling thread reads and splits
    one batch of blocks while writer threads encode and write the bands of the batch before it,
    each band file by one writer; a single writer writes the four files in turn, band 1 first.
    Two batches alternate, so reading and splitting overlap writing, and the band files hold the
    same bytes whatever the number of writers: every block is split in order on one thread.
    [main thread] */
class StreamedSplit
{
public:
    /** Takes every block as soon as it is split, in order, on the calling thread: the input, the
        four bands it gave, the samples in the block and the samples of the input done so far.
        May throw to stop the split (to honour a signal, say). */
    using BlockTaker = std::function<void (const juce::AudioBuffer<float>& input, const SplitEngine::BandBuffers& bands, int numSamples, juce::int64 samplesDone)>;

    /** The writer threads for one of `filesAtOnce` inputs split at the same time: the cores left
        over once each input has one to read and split, shared out, at least one and at most one
        per band file. */
    static int chooseNumWriters (int filesAtOnce);

    StreamedSplit (SplitEngine& engine, int numWriters);

    /** Reads `input` from its start to its end in blocks of the engine's block size, splits every
        block, hands it to `takeBlock` and writes band k to `bandFiles`' file k. Before each block
        it asks Interruption whether a signal asked it to stop. Throws the first failure of a
        writer, or else its own, once no writer runs any more. */
    void run (InputFile& input, BandFiles& bandFiles, const BlockTaker& takeBlock);

private:
    struct Block
    {
        juce::AudioBuffer<float> input;
        int numSamples = 0;
        SplitEngine::BandBuffers bands;
    };

    int readAndSplitBatch (InputFile& input, int firstBlock, juce::int64& samplesDone, const BlockTaker& takeBlock);
    void writeBatch (BandFiles& bandFiles, int firstBlock, int numBlocksFilled, int writer) const;

    SplitEngine& engine;
    int numWriters;
    int blocksPerBatch;
    std::vector<Block> blocks; // two batches

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StreamedSplit)
};

} // namespace zenvar::split
