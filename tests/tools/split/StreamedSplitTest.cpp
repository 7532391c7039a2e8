// The band files do not depend on how many writer threads wrote them, nor on how blocks fall into
// the batches that alternate between reading and writing.

#include "EncodedAudio.h"
#include "ScratchFolder.h"

#include "tools/split/BandFiles.h"
#include "tools/split/InputFile.h"
#include "tools/split/StreamedSplit.h"

#include <gtest/gtest.h>

using namespace zenvar::split;
using namespace zenvar::test;

namespace
{
/** Splits `input` with `numWriters` writers in blocks of `blockSize` into `folder`; returns the
    four band files' bytes and checks every block reached the taker in order. */
std::vector<juce::MemoryBlock> splitWith (const juce::File& input, const juce::File& folder, int numWriters, int blockSize)
{
    InputFile file (input);
    SplitEngine engine (file.getNumChannels(), file.getSampleRate(), blockSize);
    engine.applyCrossovers ({ 160.0, 1000.0, 5000.0 });
    folder.createDirectory();
    const auto targets = BandFiles::planTargets (input, folder);
    juce::int64 samplesTaken = 0;

    {
        BandFiles bandFiles (targets, file.getFormat(), file.getSampleRate(), file.getNumChannels(), file.getBitsPerSample());
        StreamedSplit (engine, numWriters).run (file, bandFiles, [&] (const auto&, const auto&, int numSamples, juce::int64 samplesDone)
        {
            samplesTaken += numSamples;
            EXPECT_EQ (samplesDone, samplesTaken);
        });
        bandFiles.commit();
    }

    EXPECT_EQ (samplesTaken, file.getLengthInSamples());
    std::vector<juce::MemoryBlock> bands;

    for (const auto& target : targets)
        target.loadFileAsData (bands.emplace_back());

    return bands;
}
} // namespace

TEST (ZenvarSplitStreamedSplit, BandFilesAreTheSameWhateverTheNumberOfWriters)
{
    struct Case
    {
        const char* name;
        int numChannels, bits, blockSize, numSamples;
    };

    // 333-sample blocks leave a part-filled last batch; 150000 samples make several batches.
    const Case cases[] = { { "stereo 24-bit", 2, 24, 1024, 150000 }, { "mono 16-bit, odd blocks", 1, 16, 333, 150000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        juce::AudioBuffer<float> signal (c.numChannels, c.numSamples);
        juce::Random random (8);

        for (int channel = 0; channel < c.numChannels; ++channel)
            for (int n = 0; n < c.numSamples; ++n)
                signal.setSample (channel, n, 0.5f * (random.nextFloat() - 0.5f));

        const auto input = scratch.getChildFile ("mix.wav");
        const auto bytes = encodeAudio (*std::make_unique<juce::WavAudioFormat>(), signal, 44100.0, c.bits);
        ASSERT_TRUE (input.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto oneWriter = splitWith (input, scratch.getChildFile ("writers1"), 1, c.blockSize);

        for (int numWriters = 2; numWriters <= 4; ++numWriters)
        {
            SCOPED_TRACE (numWriters);
            EXPECT_EQ (splitWith (input, scratch.getChildFile ("writers" + juce::String (numWriters)), numWriters, c.blockSize), oneWriter);
        }
    }
}
