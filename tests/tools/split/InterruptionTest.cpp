// zenvar-split stopped part-way. SIGINT, SIGTERM and SIGHUP in the middle of a split remove what it
// had started and end it with 128 plus the signal's number; what a run killed outright leaves
// behind is recognised by its name and removed by the next run that writes the same band files.

#include "ProgramProcess.h"
#include "ScratchFolder.h"

#include "tools/split/Interruption.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <unistd.h>

using namespace zenvar::test;

namespace
{
constexpr int timeLimitMs = 60000;

/** Stereo noise at 44.1 kHz, long enough that a split of it is still running when a test
    interrupts it a moment after it started writing. */
juce::File writeNoise (const ScratchFolder& scratch, const juce::String& name, int seconds)
{
    const auto file = scratch.getChildFile (name);
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0));
    stream.release();

    juce::AudioBuffer<float> second (2, 44100);
    juce::Random random (seconds);

    for (int s = 0; s < seconds; ++s)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int n = 0; n < second.getNumSamples(); ++n)
                second.setSample (channel, n, 0.5f * (random.nextFloat() - 0.5f));

        writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples());
    }

    return file;
}

/** The names zenvar-split gives the unfinished band files of `inputName` in process `processId`. */
juce::StringArray temporaryNames (const juce::String& inputStem, int processId)
{
    juce::StringArray names;

    for (int band = 1; band <= 4; ++band)
        names.add ("." + inputStem + ".band" + juce::String (band) + ".wav.zenvar-split-" + juce::String (processId) + ".part");

    return names;
}

/** Waits until all of `names` exist in `folder`: the split is writing its band files. */
bool waitForFiles (const juce::File& folder, const juce::StringArray& names)
{
    for (const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeLimitMs; juce::Time::getMillisecondCounterHiRes() < deadline;)
    {
        if (std::all_of (names.begin(), names.end(), [&] (const auto& name)
                         { return folder.getChildFile (name).existsAsFile(); }))
            return true;

        juce::Thread::sleep (2);
    }

    return false;
}

juce::StringArray sorted (juce::StringArray names)
{
    names.sort (false);
    return names;
}
} // namespace

//==============================================================================
TEST (ZenvarSplitInterruption, StopSignalsMidSplitLeaveNothingAndExitWithTheirStatus)
{
    struct Case
    {
        int signalNumber;
        int exitCode;
        const char* name;
    };

    const Case cases[] = { { SIGINT, 130, "SIGINT" }, { SIGTERM, 143, "SIGTERM" }, { SIGHUP, 129, "SIGHUP" } };

    ScratchFolder scratch;
    const auto input = writeNoise (scratch, "mix.wav", 30);
    const auto bands = scratch.getChildFile ("bands");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProgramProcess split ({ ProgramProcess::getSplitExecutable(), input.getFullPathName(), "--out", bands.getFullPathName() });
        ASSERT_TRUE (split.hasStarted());
        ASSERT_TRUE (waitForFiles (bands, temporaryNames ("mix", split.getProcessId()))) << "the split never started writing";

        split.sendSignal (c.signalNumber);
        const auto run = split.waitForExit (timeLimitMs);

        ASSERT_TRUE (run.finished) << run.describe();
        EXPECT_EQ (run.exitCode, c.exitCode) << run.describe();
        EXPECT_TRUE (run.errors.contains ("zenvar-split: stopped by " + juce::String (c.name))) << run.describe();
        EXPECT_EQ (scratch.listNames(), juce::StringArray { "mix.wav" }) << "the band folder it created, or files in it, remain";
    }
}

TEST (ZenvarSplitInterruption, AStopSignalEndsARunOfSeveralFilesAndKeepsTheFilesSplitBeforeIt)
{
    ScratchFolder scratch;
    const auto first = writeNoise (scratch, "first.wav", 1);
    const auto second = writeNoise (scratch, "second.wav", 30);
    const auto third = writeNoise (scratch, "third.wav", 1);
    const auto bands = scratch.getChildFile ("bands");

    ProgramProcess split ({ ProgramProcess::getSplitExecutable(), first.getFullPathName(), second.getFullPathName(),
                            third.getFullPathName(), "--out", bands.getFullPathName() });
    ASSERT_TRUE (split.hasStarted());
    ASSERT_TRUE (waitForFiles (bands, temporaryNames ("second", split.getProcessId()))) << "the second split never started writing";

    split.sendSignal (SIGINT);
    const auto run = split.waitForExit (timeLimitMs);

    ASSERT_TRUE (run.finished) << run.describe();
    EXPECT_EQ (run.exitCode, 130) << run.describe();
    EXPECT_TRUE (run.output.contains ("1 file: 1 split, 0 refused (nothing written) before the run was stopped")) << run.describe();
    EXPECT_TRUE (run.errors.contains ("zenvar-split: stopped by SIGINT")) << run.describe();
    EXPECT_EQ (scratch.listNames(), sorted ({ "bands", "bands/first.band1.wav", "bands/first.band2.wav", "bands/first.band3.wav",
                                              "bands/first.band4.wav", "first.wav", "second.wav", "third.wav" }));
}

TEST (ZenvarSplitInterruption, AHangUpIgnoredAtStartLetsTheSplitFinish)
{
    ScratchFolder scratch;
    const auto input = writeNoise (scratch, "mix.wav", 20);

    // As under nohup: the program must not take SIGHUP back.
    ProgramProcess split ({ ProgramProcess::getSplitExecutable(), input.getFullPathName() }, { SIGHUP });
    ASSERT_TRUE (waitForFiles (scratch.folder, temporaryNames ("mix", split.getProcessId())));
    split.sendSignal (SIGHUP);
    const auto run = split.waitForExit (timeLimitMs);

    EXPECT_EQ (run.exitCode, 0) << run.describe();
    EXPECT_EQ (scratch.listNames(), sorted ({ "mix.wav", "mix.band1.wav", "mix.band2.wav", "mix.band3.wav", "mix.band4.wav" }));
}

TEST (ZenvarSplitInterruption, WhatAKilledRunLeftIsRemovedByTheNextRunWritingTheSameBands)
{
    ScratchFolder scratch;
    const auto input = writeNoise (scratch, "song.wav", 30);

    ProgramProcess killed ({ ProgramProcess::getSplitExecutable(), input.getFullPathName() });
    const auto leftovers = temporaryNames ("song", killed.getProcessId());
    ASSERT_TRUE (waitForFiles (scratch.folder, leftovers)) << "the split never started writing";
    killed.sendSignal (SIGKILL);
    ASSERT_EQ (killed.waitForExit (timeLimitMs).killedBySignal, SIGKILL);

    // Beside the leftovers: a run still going on (this process stands in for it), a temporary
    // file of an earlier version, and files that only look alike.
    const juce::StringArray untouchable { temporaryNames ("song", (int) getpid())[0], ".song.band3.wav.notes", "song.band4.wav.zenvar-split-1.part" };
    const juce::String earlierVersionsLeftover = ".song.band2_temp1a2b3c4d.wav";

    for (const auto& name : untouchable)
        scratch.getChildFile (name).replaceWithText ("keep");

    scratch.getChildFile (earlierVersionsLeftover).replaceWithText ("left by an earlier version");
    ASSERT_TRUE (writeNoise (scratch, "song.wav", 1).existsAsFile());

    const auto run = ProgramProcess::runSplit ({ input.getFullPathName() }, timeLimitMs);
    EXPECT_EQ (run.exitCode, 0) << run.describe();
    EXPECT_TRUE (run.errors.contains ("removed 5 unfinished files")) << run.describe();

    auto expected = untouchable;
    expected.addArray ({ "song.wav", "song.band1.wav", "song.band2.wav", "song.band3.wav", "song.band4.wav" });
    EXPECT_EQ (scratch.listNames(), sorted (expected));
}

//==============================================================================
TEST (ZenvarSplitInterruptionDeathTest, ASecondSignalRemovesTheRememberedFilesAndLeavesAtOnce)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // The child process runs this test again up to EXPECT_EXIT, so the files need fixed names.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zenvar-split-second-signal-test");
    const auto unfinished = folder.getChildFile (".mix.band1.wav.zenvar-split-1.part");
    const auto kept = folder.getChildFile ("mix.band2.wav");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (unfinished.replaceWithText ("half a band file") && kept.replaceWithText ("a finished band file"));

    // The first signal only asks the run to stop; the second, with the run not yet stopped
    // (a stalled disk, say), must clean up from the handler itself.
    EXPECT_EXIT (
        {
            const zenvar::split::Interruption interruption;
            zenvar::split::Interruption::rememberFile (unfinished);
            zenvar::split::Interruption::forgetFile (zenvar::split::Interruption::rememberFile (kept));
            std::raise (SIGTERM);
            std::raise (SIGINT);
            std::_Exit (0);
        },
        ::testing::ExitedWithCode (143),
        "stopped at once");

    EXPECT_FALSE (unfinished.exists());
    EXPECT_TRUE (kept.existsAsFile());
    folder.deleteRecursively();
}
