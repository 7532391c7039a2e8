#pragma once

// zenvar-split as a child process the test can signal, watch and time-limit (POSIX only).

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace zenvar::test
{

/** One run of a program in a child process, started with the default disposition for every
    signal (so a test run from a shell that ignores some still tests the program's own handling)
    unless told to start with some ignored. Output on stdout and stderr is collected separately.
    Killed with SIGKILL if still running when dropped. */
class ProgramProcess
{
public:
    /** How a run ended. */
    struct Outcome
    {
        bool finished = false;  // false: still running at the time limit, then killed
        int exitCode = -1;      // when it exited
        int killedBySignal = 0; // when a signal ended it
        juce::String output, errors;

        /** For failure messages. */
        juce::String describe() const;
    };

    /** Starts `arguments[0]` with the rest as its arguments; `signalsToIgnore` start ignored. */
    explicit ProgramProcess (const juce::StringArray& arguments, std::initializer_list<int> signalsToIgnore = {});
    ~ProgramProcess();

    bool hasStarted() const noexcept { return processId > 0; }
    pid_t getProcessId() const noexcept { return processId; }

    void sendSignal (int signalNumber);

    /** Collects output until the program ends or `timeLimitMs` passes (then kills it). */
    Outcome waitForExit (int timeLimitMs);

    /** Runs zenvar-split with `arguments` to its end, within `timeLimitMs`. */
    static Outcome runSplit (const juce::StringArray& arguments, int timeLimitMs = 60000);

    /** The zenvar-split this build made. */
    static juce::String getSplitExecutable();

private:
    pid_t processId = -1;
    int outputPipe = -1, errorPipe = -1;

    JUCE_DECLARE_NON_COPYABLE (ProgramProcess)
};

} // namespace zenvar::test
