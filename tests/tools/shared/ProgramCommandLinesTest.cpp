// What every program in tools/ does with --help and with an option it does not know, run as the
// built executables.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
// Holds what `run` saw; exitCode stays -1 and output stays empty when the program could not be
// started, so every expectation on a failed start fails instead of passing.
struct ProgramRun
{
    int exitCode = -1;
    juce::String output;
};

/** Runs `command` and collects one of its streams. */
ProgramRun run (const juce::StringArray& command, int stream)
{
    juce::ChildProcess process;
    ProgramRun result;

    // A start failure returns the untouched result, so the tests report it through the exit-code
    // check.
    if (! process.start (command, stream))
        return result;

    // The chosen stream is read to its end first; then the exit is awaited for at most 60000 ms
    // before the exit code is taken.
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    result.exitCode = (int) process.getExitCode();
    return result;
}

struct Program
{
    const char* path;
    // The text the program's usage must begin with, matched with startsWith.
    const char* usageStart;
};

// The window check is tested only when the build defines the path to its executable.
const Program programs[] = {
    { ZENVAR_SPLIT_EXECUTABLE, "zenvar-split: splits audio files" },
    { ZENVAR_SNAPSHOT_EXECUTABLE, "usage: zenvar-snapshot" },
#ifdef ZENVAR_WINDOW_CHECK_EXECUTABLE
    { ZENVAR_WINDOW_CHECK_EXECUTABLE, "usage: zenvar-editor-window-check" },
#endif
};
} // namespace

TEST (ProgramCommandLines, HelpPrintsTheUsageOnStandardOutputAndSucceeds)
{
    for (const auto& program : programs)
    {
        for (const auto* option : { "--help", "-h" })
        {
            SCOPED_TRACE (juce::String (program.path) + " " + option);
            const auto standardOutput = run ({ program.path, option }, juce::ChildProcess::wantStdOut);
            EXPECT_EQ (standardOutput.exitCode, 0);
            EXPECT_TRUE (standardOutput.output.startsWith (program.usageStart)) << standardOutput.output;

            // `run` collects only one stream, so each option is run a second time to check that
            // help writes nothing to the error stream.
            const auto errorOutput = run ({ program.path, option }, juce::ChildProcess::wantStdErr);
            EXPECT_EQ (errorOutput.output, "");
        }
    }
}

TEST (ProgramCommandLines, AnUnknownOptionIsNamedOnTheErrorStreamWithStatusTwo)
{
    for (const auto& program : programs)
    {
        SCOPED_TRACE (program.path);
        const auto errorOutput = run ({ program.path, "--frobnicate", "x" }, juce::ChildProcess::wantStdErr);
        EXPECT_EQ (errorOutput.exitCode, 2);
        EXPECT_TRUE (errorOutput.output.contains ("--frobnicate")) << errorOutput.output;

        // Run again for the other stream: the unknown option must leave standard output empty.
        const auto standardOutput = run ({ program.path, "--frobnicate", "x" }, juce::ChildProcess::wantStdOut);
        EXPECT_EQ (standardOutput.output, "");
    }
}
