/*
 * Starts a program as a child process through posix_spawn, with stdin opened on /dev/null and
 * stdout and stderr each fed into a pipe of its own, whose read ends this object keeps. The
 * constructor resets every signal to its default disposition except those asked to be ignored, and
 * it ignores those in this process only around the spawn so that the child inherits them.
 * waitForExit drains both pipes until they close or the time limit passes, then reaps the child
 * and clears the process id. After that, the destructor has only the pipes to close; it kills and
 * reaps only a child that was never waited for.
 */
#include "ProgramProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The child gets this process's environment through this pointer.
extern char** environ;

namespace zenvar::test
{

juce::String ProgramProcess::Outcome::describe() const
{
    // A run that did not finish has no exit code or signal to report; a set signal is shown
    // instead of the -1 exit code that goes with it.
    const auto ending = ! finished ? juce::String ("still running at the time limit")
                                   : (killedBySignal != 0 ? "killed by signal " + juce::String (killedBySignal)
                                                          : "exit " + juce::String (exitCode));
    return ending + "\nstdout: " + output + "\nstderr: " + errors;
}

ProgramProcess::ProgramProcess (const juce::StringArray& arguments, std::initializer_list<int> signalsToIgnore)
{
    // In each pair, element 0 is the read end and element 1 the write end.
    int outputEnds[2], errorEnds[2];

    // On failure processId stays -1, so hasStarted() is false and waitForExit returns a default
    // Outcome.
    if (pipe (outputEnds) != 0 || pipe (errorEnds) != 0)
        return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The file actions run in the child, in this order, before the program starts: stdin first,
    // then the two pipe write ends copied onto descriptors 1 and 2.
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, outputEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, errorEnds[1], STDERR_FILENO);

    // Closing all four original descriptors in the child, after the dup2 copies, leaves it holding
    // the pipes only as its stdout and stderr.
    for (const auto end : { outputEnds[0], outputEnds[1], errorEnds[0], errorEnds[1] })
        posix_spawn_file_actions_addclose (&actions, end);

    // defaults is the set POSIX_SPAWN_SETSIGDEF resets to the default action in the child: every
    // signal but the ignored ones. noneBlocked becomes the child's mask, so signals blocked in the
    // test process stay unblocked in the child.
    sigset_t defaults, noneBlocked;
    sigfillset (&defaults);
    sigemptyset (&noneBlocked);

    for (const auto ignored : signalsToIgnore)
        sigdelset (&defaults, ignored);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    posix_spawnattr_setsigmask (&attributes, &noneBlocked);
    // Without these flags the default set and the mask above are not applied.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // The child inherits ignored signals from here, so ignore them around the spawn.
    std::vector<struct sigaction> previous (signalsToIgnore.size());
    size_t i = 0;

    for (const auto ignored : signalsToIgnore)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        // Each signal's current action is saved in previous, in the order of signalsToIgnore, so
        // that it can be restored after the spawn.
        sigaction (ignored, &ignore, &previous[i++]);
    }

    // strings owns the argument text and argv points into it, so strings must not change size
    // after the pointers are taken; argv ends with the null pointer that exec-style calls need.
    std::vector<std::string> strings;
    std::vector<char*> argv;

    for (const auto& argument : arguments)
        strings.push_back (argument.toStdString());

    for (auto& s : strings)
        argv.push_back (s.data());

    argv.push_back (nullptr);

    // posix_spawn takes argv[0] as a path and does no PATH search, so callers pass full paths such
    // as /bin/sh.
    if (posix_spawn (&processId, argv[0], &actions, &attributes, argv.data(), environ) != 0)
        processId = -1;

    // The actions are restored in the same order they were saved, so that each signal gets its own
    // previous action back.
    i = 0;

    for (const auto ignored : signalsToIgnore)
        sigaction (ignored, &previous[i++], nullptr);

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    // The parent must drop its copies of the write ends; otherwise the pipes would never reach end
    // of file and waitForExit would run to its time limit.
    close (outputEnds[1]);
    close (errorEnds[1]);
    outputPipe = outputEnds[0];
    errorPipe = errorEnds[0];
}

ProgramProcess::~ProgramProcess()
{
    // processId is positive only while a started child has not yet been reaped by waitForExit.
    if (processId > 0)
    {
        kill (processId, SIGKILL);
        waitpid (processId, nullptr, 0);
    }

    for (const auto end : { outputPipe, errorPipe })
        if (end >= 0)
            close (end);
}

void ProgramProcess::sendSignal (int signalNumber)
{
    if (processId > 0)
        kill (processId, signalNumber);
}

ProgramProcess::Outcome ProgramProcess::waitForExit (int timeLimitMs)
{
    Outcome outcome;

    if (processId <= 0)
        return outcome;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeLimitMs;
    juce::MemoryOutputStream output, errors;
    // open holds the pipes still being read; a pipe leaves it at end of file or on a read error.
    std::vector<pollfd> open { { outputPipe, POLLIN, 0 }, { errorPipe, POLLIN, 0 } };

    // Read until both pipes close: the program has ended (or handed them on, which it does not).
    while (open.size() > 0)
    {
        // The remaining time is recomputed on each pass, so the total wait never goes past the
        // deadline, however many polls it takes.
        const auto remainingMs = (int) (deadline - juce::Time::getMillisecondCounterHiRes());

        if (remainingMs <= 0)
            break;

        // An interrupted poll simply loops with the time left; any other poll error stops reading,
        // and the child is then handled as still running.
        if (poll (open.data(), open.size(), remainingMs) < 0 && errno != EINTR)
            break;

        for (auto it = open.begin(); it != open.end();)
        {
            // A hang-up also sets revents; the read that follows then returns 0, and the pipe is
            // dropped.
            if (it->revents == 0)
            {
                ++it;
                continue;
            }

            char buffer[4096];
            // At most 4096 bytes are read per ready pipe on each pass, so a large output takes
            // several polls.
            const auto bytes = read (it->fd, buffer, sizeof (buffer));

            if (bytes > 0)
            {
                (it->fd == outputPipe ? output : errors).write (buffer, (size_t) bytes);
                ++it;
            }
            else
            {
                it = open.erase (it);
            }
        }
    }

    int status = 0;

    // If both pipes closed, this waits for the exit; otherwise it only checks. A result of 0 means
    // the child is still running, so it is killed and reaped, and finished stays false.
    if (waitpid (processId, &status, open.empty() ? 0 : WNOHANG) == 0)
    {
        kill (processId, SIGKILL);
        waitpid (processId, &status, 0);
    }
    else
    {
        outcome.finished = true;
        // exitCode stays -1 when a signal ended the program, and killedBySignal is 0 when it
        // exited.
        outcome.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        outcome.killedBySignal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
    }

    // Clearing the id stops the destructor from signalling a reaped process, and makes a second
    // waitForExit return a default Outcome.
    processId = -1;
    outcome.output = output.toUTF8();
    outcome.errors = errors.toUTF8();
    return outcome;
}

ProgramProcess::Outcome ProgramProcess::runSplit (const juce::StringArray& arguments, int timeLimitMs)
{
    // The executable path goes first, because the constructor runs arguments[0].
    juce::StringArray command { getSplitExecutable() };
    command.addArray (arguments);
    return ProgramProcess (command).waitForExit (timeLimitMs);
}

juce::String ProgramProcess::getSplitExecutable()
{
    // The path comes from a macro that the build defines.
    return ZENVAR_SPLIT_EXECUTABLE;
}

} // namespace zenvar::test
