// zenvar-split on several inputs, end to end: folders and files in one run, one after another and
// several at a time, a bad file among good ones, and inputs whose band files would collide.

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
    // The buffer also holds the silent tail; clear() leaves those samples at zero, because the
    // loop below fills only the first numSamples.
    juce::AudioBuffer<float> signal (numChannels, numSamples + silentTail);
    signal.clear();
    // Seeded, so equal arguments give the same signal on every call and every run.
    juce::Random random (seed);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int n = 0; n < numSamples; ++n)
            signal.setSample (channel, n, 0.3f * (random.nextFloat() - 0.5f) + 0.4f * (float) std::sin (n * 0.01 * (channel + 1)));

    return signal;
}

// bytesCutOff drops that many bytes from the end of the encoded file, giving a truncated file. For
// example, 3000 leaves d.wav damaged but still partly readable.
juce::File writeFile (const juce::File& file, juce::AudioFormat&& format, const juce::AudioBuffer<float>& signal, int bits, size_t bytesCutOff = 0)
{
    auto bytes = encodeAudio (format, signal, 44100.0, bits);
    // This check makes sure the cut cannot shrink the file below zero bytes.
    EXPECT_GT (bytes.getSize(), bytesCutOff);
    bytes.setSize (bytes.getSize() - bytesCutOff);
    // The parent folder is created, so a path inside a subfolder that does not yet exist can be
    // written.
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

// One input yields four band files, named stem.band1 through stem.band4 with the input's
// extension.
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
    // Plain text under a .wav name; the run must refuse this file.
    stems.getChildFile ("c.wav").replaceWithText ("not audio at all");
    writeFile (stems.getChildFile ("d.wav"), juce::WavAudioFormat(), makeSignal (2, 12000, 0, 3), 24, 3000);
    // This folder holds a band file left by an earlier split. The summary below counts five files,
    // so this one is not taken as an input.
    writeFile (stems.getChildFile ("a.band1.wav"), juce::WavAudioFormat(), makeSignal (2, 1000, 0, 4), 16); // an earlier split's
    // e.aiff lies outside the folder and is passed as a separate argument, so one run mixes a
    // folder and a file.
    const auto e = writeFile (scratch.getChildFile ("e.aiff"), juce::AiffAudioFormat(), makeSignal (2, 9000, 0, 5), 16);

    // Each file of the run is split as a run of its own splits it.
    const auto single = scratch.getChildFile ("single");
    // b.flac split on its own; its band files are the bytes the batch runs must reproduce.
    const auto alone = ProgramProcess::runSplit ({ stems.getChildFile ("b.flac").getFullPathName(), "--out", single.getFullPathName() });
    ASSERT_EQ (alone.exitCode, 0) << alone.describe();

    // One input after another, and three at a time (--jobs): the same files, statuses and summary.
    for (const auto* jobs : { "1", "3" })
    {
        SCOPED_TRACE (juce::String ("--jobs ") + jobs);
        const auto out = scratch.getChildFile (juce::String ("out") + jobs);

        const auto run = ProgramProcess::runSplit ({ stems.getFullPathName(), e.getFullPathName(), "--out", out.getFullPathName(), "--jobs", jobs });

        ASSERT_TRUE (run.finished) << run.describe();
        EXPECT_EQ (run.exitCode, 1) << "a refused file is the worst that happened\n" << run.describe();
        // Five inputs: a, b and e split; d is damaged; c is refused.
        EXPECT_TRUE (run.output.contains ("5 files: 3 split, 1 damaged (split as far as it goes), 1 refused (nothing written)")) << run.describe();
        EXPECT_TRUE (run.errors.contains ("c.wav: it is not a WAV, AIFF or FLAC file")) << run.describe();
        EXPECT_TRUE (run.errors.contains ("warning: d.wav is damaged")) << run.describe();

        // Expected names: four band files each for a, d, b and e, and none for c.
        juce::StringArray expected;

        for (const auto* stem : { "a", "d" })
            expected.addArray (bandNames (stem, ".wav"));

        expected.addArray (bandNames ("b", ".flac"));
        expected.addArray (bandNames ("e", ".aiff"));
        expected.sort (false);

        juce::StringArray written;

        // The listing is not recursive and includes folders, so any extra file or folder in the
        // output breaks the match.
        for (const auto& file : out.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            written.add (file.getFileName());

        written.sort (false);
        EXPECT_EQ (written, expected);

        for (const auto& name : bandNames ("b", ".flac"))
            EXPECT_TRUE (readBytes (out.getChildFile (name)) == readBytes (single.getChildFile (name))) << name;
    }

    // The sequential and the parallel runs must write byte-identical band files.
    for (const auto& file : scratch.getChildFile ("out1").findChildFiles (juce::File::findFiles, false))
        EXPECT_TRUE (readBytes (file) == readBytes (scratch.getChildFile ("out3").getChildFile (file.getFileName()))) << file.getFileName();
}

TEST (ZenvarSplitBatch, InputsWhoseBandFilesWouldCollideAreRefused)
{
    ScratchFolder scratch;
    // Both inputs are named mix.wav, in different folders, so both would produce the same band
    // file names in the output folder.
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
    // The first input split alone gives the reference. Matching it shows the band files in `out`
    // are the first input's, not overwritten by the second.
    ASSERT_EQ (ProgramProcess::runSplit ({ first.getFullPathName(), "--out", alone.getFullPathName() }).exitCode, 0);

    for (const auto& name : bandNames ("mix", ".wav"))
        EXPECT_TRUE (readBytes (out.getChildFile (name)) == readBytes (alone.getChildFile (name))) << name;
}
