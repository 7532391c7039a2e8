// zenvar-split on several inputs and on worker threads, end to end: folders and files in one run,
// a bad file among good ones, inputs whose band files would collide, and band files that do not
// depend on how many threads made them.

#include "EncodedAudio.h"
#include "ProgramProcess.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

using namespace zenvar::test;

namespace
{
/** Seeded noise over a slow sine, `numSamples` long, then `silentTail` samples of silence, in
    which the filters' state decays through the smallest numbers single precision holds. */
juce::AudioBuffer<float> makeSignal (int numChannels, int numSamples, int silentTail, int seed)
{
    juce::AudioBuffer<float> signal (numChannels, numSamples + silentTail);
    signal.clear();
    juce::Random random (seed);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int n = 0; n < numSamples; ++n)
            signal.setSample (channel, n, 0.3f * (random.nextFloat() - 0.5f) + 0.4f * (float) std::sin (n * 0.01 * (channel + 1)));

    return signal;
}

juce::File writeFile (const juce::File& file, juce::AudioFormat&& format, const juce::AudioBuffer<float>& signal, int bits, size_t bytesCutOff = 0)
{
    auto bytes = encodeAudio (format, signal, 44100.0, bits);
    EXPECT_GT (bytes.getSize(), bytesCutOff);
    bytes.setSize (bytes.getSize() - bytesCutOff);
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

juce::MemoryBlock readBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::StringArray bandNames (const juce::String& stem, const juce::String& extension)
{
    juce::StringArray names;

    for (int band = 1; band <= 4; ++band)
        names.add (stem + ".band" + juce::String (band) + extension);

    return names;
}
} // namespace

TEST (ZenvarSplitBatch, FoldersAndFilesAreSplitInOneRunAndABadFileDoesNotStopTheOthers)
{
    ScratchFolder scratch;
    const auto stems = scratch.getChildFile ("stems");
    writeFile (stems.getChildFile ("a.wav"), juce::WavAudioFormat(), makeSignal (2, 20000, 0, 1), 16);
    writeFile (stems.getChildFile ("b.flac"), juce::FlacAudioFormat(), makeSignal (1, 15000, 0, 2), 24);
    stems.getChildFile ("c.wav").replaceWithText ("not audio at all");
    writeFile (stems.getChildFile ("d.wav"), juce::WavAudioFormat(), makeSignal (2, 12000, 0, 3), 24, 3000);
    writeFile (stems.getChildFile ("a.band1.wav"), juce::WavAudioFormat(), makeSignal (2, 1000, 0, 4), 16); // an earlier split's
    const auto e = writeFile (scratch.getChildFile ("e.aiff"), juce::AiffAudioFormat(), makeSignal (2, 9000, 0, 5), 16);
    const auto out = scratch.getChildFile ("out");

    const auto run = ProgramProcess::runSplit ({ stems.getFullPathName(), e.getFullPathName(), "--out", out.getFullPathName() });

    ASSERT_TRUE (run.finished) << run.describe();
    EXPECT_EQ (run.exitCode, 1) << "a refused file is the worst that happened\n" << run.describe();
    EXPECT_TRUE (run.output.contains ("5 files: 3 split, 1 damaged (split as far as it goes), 1 refused (nothing written)")) << run.describe();
    EXPECT_TRUE (run.errors.contains ("c.wav: it is not a WAV, AIFF or FLAC file")) << run.describe();
    EXPECT_TRUE (run.errors.contains ("warning: d.wav is damaged")) << run.describe();

    juce::StringArray expected;

    for (const auto* stem : { "a", "d" })
        expected.addArray (bandNames (stem, ".wav"));

    expected.addArray (bandNames ("b", ".flac"));
    expected.addArray (bandNames ("e", ".aiff"));
    expected.sort (false);

    juce::StringArray written;

    for (const auto& file : out.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        written.add (file.getFileName());

    written.sort (false);
    EXPECT_EQ (written, expected);

    // Each file of the run is split as a run of its own splits it.
    const auto single = scratch.getChildFile ("single");
    const auto alone = ProgramProcess::runSplit ({ stems.getChildFile ("b.flac").getFullPathName(), "--out", single.getFullPathName() });
    ASSERT_EQ (alone.exitCode, 0) << alone.describe();

    for (const auto& name : bandNames ("b", ".flac"))
        EXPECT_TRUE (readBytes (out.getChildFile (name)) == readBytes (single.getChildFile (name))) << name;
}

TEST (ZenvarSplitBatch, InputsWhoseBandFilesWouldCollideAreRefused)
{
    ScratchFolder scratch;
    const auto first = writeFile (scratch.getChildFile ("x/mix.wav"), juce::WavAudioFormat(), makeSignal (2, 8000, 0, 6), 16);
    const auto second = writeFile (scratch.getChildFile ("y/mix.wav"), juce::WavAudioFormat(), makeSignal (2, 8000, 0, 7), 16);
    const auto out = scratch.getChildFile ("out");

    const auto run = ProgramProcess::runSplit ({ first.getFullPathName(), second.getFullPathName(), "--out", out.getFullPathName() });

    ASSERT_TRUE (run.finished) << run.describe();
    EXPECT_EQ (run.exitCode, 1) << run.describe();
    EXPECT_TRUE (run.errors.contains ("would replace the one written for " + first.getFullPathName())) << run.describe();
    EXPECT_TRUE (run.output.contains ("2 files: 1 split, 1 refused (nothing written)")) << run.describe();

    // The band files are the first input's.
    const auto alone = scratch.getChildFile ("alone");
    ASSERT_EQ (ProgramProcess::runSplit ({ first.getFullPathName(), "--out", alone.getFullPathName() }).exitCode, 0);

    for (const auto& name : bandNames ("mix", ".wav"))
        EXPECT_TRUE (readBytes (out.getChildFile (name)) == readBytes (alone.getChildFile (name))) << name;
}

TEST (ZenvarSplitBatch, BandFilesAreTheSameWhateverTheNumberOfThreads)
{
    struct Case
    {
        const char* name;
        int numChannels, bits;
        const char* blockSize;
    };

    const Case cases[] = { { "stereo 24-bit", 2, 24, "1024" }, { "mono 16-bit, odd blocks", 1, 16, "333" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto input = writeFile (scratch.getChildFile ("mix.wav"), juce::WavAudioFormat(), makeSignal (c.numChannels, 30000, 150000, 8), c.bits);
        std::vector<juce::MemoryBlock> oneThread;

        for (const auto* jobs : { "1", "2", "3", "4", "16" })
        {
            SCOPED_TRACE (juce::String ("--jobs ") + jobs);
            const auto out = scratch.getChildFile (juce::String ("jobs") + jobs);
            const auto run = ProgramProcess::runSplit ({ input.getFullPathName(), "--jobs", jobs, "--block-size", c.blockSize,
                                                         "--out", out.getFullPathName(), "--check" });
            ASSERT_EQ (run.exitCode, 0) << run.describe();

            for (int band = 0; band < 4; ++band)
            {
                const auto bytes = readBytes (out.getChildFile (bandNames ("mix", ".wav")[band]));

                if (oneThread.size() < 4)
                    oneThread.push_back (bytes);
                else
                    EXPECT_TRUE (bytes == oneThread[(size_t) band]) << "band " << band + 1;
            }
        }
    }
}
