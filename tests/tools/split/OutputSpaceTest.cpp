// zenvar-split's room check: the four band files' size is bounded before anything is written, and
// a split that would not fit into the output folder's file system writes nothing.

#include "EncodedAudio.h"
#include "ScratchFolder.h"

#include "tools/split/BandFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <functional>

#if JUCE_LINUX
 #include "ProgramProcess.h"
#endif

using namespace zenvar::test;

namespace
{
/** Full-scale noise: the signal FLAC compresses least. */
juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> noise (numChannels, numSamples);
    juce::Random random (numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int n = 0; n < numSamples; ++n)
            noise.setSample (channel, n, 2.0f * random.nextFloat() - 1.0f);

    return noise;
}

} // namespace

TEST (ZenvarSplitOutputSpace, TheBandFileEstimateBoundsWhatEachWriterWritesAndNoMore)
{
    struct Case
    {
        const char* what;
        std::function<juce::AudioFormat*()> makeFormat;
        int numChannels;
        int bitsPerSample;
        bool isExactInSize; // uncompressed: the estimate may exceed the file by its header room only
    };

    // clang-format off
    const Case cases[] = {
        { "WAV 16-bit stereo", [] { return new juce::WavAudioFormat(); }, 2, 16, true },
        { "WAV 24-bit mono", [] { return new juce::WavAudioFormat(); }, 1, 24, true },
        { "WAV 32-bit float stereo", [] { return new juce::WavAudioFormat(); }, 2, 32, true },
        { "AIFF 8-bit mono", [] { return new juce::AiffAudioFormat(); }, 1, 8, true },
        { "AIFF 24-bit stereo", [] { return new juce::AiffAudioFormat(); }, 2, 24, true },
        { "FLAC 16-bit stereo", [] { return new juce::FlacAudioFormat(); }, 2, 16, false },
        { "FLAC 24-bit mono", [] { return new juce::FlacAudioFormat(); }, 1, 24, false },
    };
    // clang-format on

    constexpr juce::int64 headerRoom = 64 * 1024;

    for (const auto& c : cases)
    {
        for (const auto numSamples : { 0, 1, 4097, 100000 })
        {
            SCOPED_TRACE (juce::String (c.what) + ", " + juce::String (numSamples) + " samples");
            const std::unique_ptr<juce::AudioFormat> format (c.makeFormat());
            const auto written = (juce::int64) encodeAudio (*format, makeNoise (c.numChannels, numSamples), 44100.0, c.bitsPerSample).getSize();
            const auto estimate = zenvar::split::BandFiles::estimateFileBytes (*format, c.numChannels, c.bitsPerSample, numSamples);

            ASSERT_GT (written, 0);
            EXPECT_LE (written, estimate);

            if (c.isExactInSize)
            {
                EXPECT_LE (estimate - written, headerRoom);
            }
        }
    }
}

#if JUCE_LINUX
/** Runs zenvar-split with its output folder on a file system of `size` (e.g. "256k"), a tmpfs
    mounted in a mount namespace of its own, and lists what that folder holds afterwards. */
ProgramProcess::Outcome splitOntoSmallDisk (const juce::File& input, const juce::File& outputFolder, const juce::String& size)
{
    const juce::String script = "mount -t tmpfs -o size=\"$1\" tmpfs \"$2\" || exit 99; dir=$2; shift 2; \"$@\"; status=$?; "
                                "echo '--- left:'; ls -A \"$dir\"; exit $status";

    juce::StringArray command { "/usr/bin/unshare", "--user", "--map-root-user", "--mount", "sh", "-c", script, "sh", size };
    command.addArray ({ outputFolder.getFullPathName(), ProgramProcess::getSplitExecutable() });
    command.addArray ({ input.getFullPathName(), "--out", outputFolder.getFullPathName() });
    return ProgramProcess (command).waitForExit (60000);
}

TEST (ZenvarSplitOutputSpace, ASplitThatWouldNotFitWritesNothing)
{
    if (! juce::File ("/usr/bin/unshare").existsAsFile())
        GTEST_SKIP() << "needs unshare (util-linux) to mount a small file system";

    ScratchFolder scratch;
    const auto input = scratch.getChildFile ("mix.wav");
    const auto oneSecond = encodeAudio (*std::make_unique<juce::WavAudioFormat>(), makeNoise (2, 44100), 44100.0, 16);
    ASSERT_TRUE (input.replaceWithData (oneSecond.getData(), oneSecond.getSize()));
    const auto bands = scratch.getChildFile ("bands");
    ASSERT_TRUE (bands.createDirectory());

    struct Case
    {
        const char* diskSize;
        int exitCode;
        const char* leftInFolder;
    };

    // Four band files of one second of 16-bit stereo need 4 x 176 kB, plus header room.
    const Case cases[] = { { "256k", 1, "" }, { "4m", 0, "mix.band1.wav\nmix.band2.wav\nmix.band3.wav\nmix.band4.wav" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.diskSize);
        const auto run = splitOntoSmallDisk (input, bands, c.diskSize);

        if (run.exitCode == 99)
            GTEST_SKIP() << "this system does not let a user mount namespace mount a tmpfs: " << run.errors;

        EXPECT_EQ (run.exitCode, c.exitCode) << run.describe();
        EXPECT_EQ (run.output.fromFirstOccurrenceOf ("--- left:\n", false, false).trim(), c.leftInFolder) << run.describe();

        if (c.exitCode != 0)
        {
            EXPECT_TRUE (run.errors.contains ("zenvar-split: not enough space for the band files")) << run.describe();
        }
    }
}

TEST (ZenvarSplitOutputSpace, AWriteThatFailsPartWayStopsEveryThreadAndWritesNothing)
{
    // A file size limit makes the band files' writes fail once they pass it, as a full disk's
    // would (the limit's signal stays ignored, so the write itself reports it): part-way through
    // the split, on whichever worker thread writes the file, or only when the file is closed and
    // its last buffered bytes go out.
    struct Case
    {
        const char* name;
        int seconds;
        const char* limitIn512ByteBlocks;
    };

    const Case cases[] = { { "while splitting", 20, "4096" }, { "on closing", 4, "128" } };

    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        const auto audio = encodeAudio (*std::make_unique<juce::WavAudioFormat>(), makeNoise (2, c.seconds * 44100), 44100.0, 16);
        const juce::StringArray inputs { "mix.wav", "mix2.wav" };

        for (const auto& input : inputs)
            ASSERT_TRUE (scratch.getChildFile (input).replaceWithData (audio.getData(), audio.getSize()));

        const auto bands = scratch.getChildFile ("bands");

        // One input, and two split at the same time into one folder.
        for (const auto* jobs : { "1", "2" })
        {
            SCOPED_TRACE (juce::String (c.name) + ", --jobs " + jobs);
            juce::StringArray arguments { "/bin/sh", "-c", "ulimit -f \"$0\" && exec \"$@\"", c.limitIn512ByteBlocks, ProgramProcess::getSplitExecutable(),
                                          scratch.getChildFile ("mix.wav").getFullPathName(), "--out", bands.getFullPathName(), "--jobs", jobs };

            if (juce::String (jobs) == "2")
                arguments.add (scratch.getChildFile ("mix2.wav").getFullPathName());

            ProgramProcess split (arguments, { SIGXFSZ });
            const auto run = split.waitForExit (60000);

            ASSERT_TRUE (run.finished) << run.describe();
            EXPECT_EQ (run.exitCode, 1) << run.describe();
            EXPECT_TRUE (run.errors.contains ("(is the disk full?)")) << run.describe();
            EXPECT_EQ (scratch.listNames(), inputs) << run.describe();
        }
    }
}
#endif
