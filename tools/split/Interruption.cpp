/*
 * Installs handlers for the stop signals and keeps, in static storage the handler can read without
 * allocating, the number of the first signal and the paths of unfinished output files. The first
 * signal only records its number; the work polls it through throwIfRequested(), which throws a
 * Failure whose exit status depends on the signal. On POSIX a second signal makes the handler
 * remove every armed path and end the process. Paths are registered with rememberFile() and
 * released with forgetFile(), and each of the 16 slots is claimed once per process.
 */
#include "tools/split/Interruption.h"

#include "tools/split/Failure.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

namespace zenvar::split
{

namespace
{
static_assert (std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
               "the signal handler may only touch lock-free atomics");

#if JUCE_WINDOWS
constexpr std::array<int, 2> stopSignals { SIGINT, SIGTERM };
#else
constexpr std::array<int, 3> stopSignals { SIGHUP, SIGINT, SIGTERM };
#endif

/** A slot goes from unused to filling to armed (the handler may remove the file) to retired, and
    is never used again, so the handler never reads a path that is being rewritten. */
enum SlotState : int
{
    unused,
    filling,
    armed,
    retired
};

struct RememberedFile
{
    std::atomic<int> state { unused };
    char path[4096];
};

// A run writes five files at most (four bands and the plot).
std::array<RememberedFile, 16> rememberedFiles;
// 0 until the first stop signal; afterwards it keeps that signal's number, which a second signal's
// handler reads for the exit status.
std::atomic<int> receivedSignal { 0 };
std::atomic<bool> progressLineShown { false };
bool isInstalled = false;

#if JUCE_WINDOWS
std::array<void (*) (int), stopSignals.size()> previousHandlers {};
#else
std::array<struct sigaction, stopSignals.size()> previousActions {};
// Per signal, whether this code installed its handler; a signal that was ignored before is left
// alone, and its old action is never put back.
std::array<bool, stopSignals.size()> handled {};

void writeToStandardError (const char* text) noexcept
{
    if (write (STDERR_FILENO, text, std::strlen (text)) < 0)
        return; // nothing better to do on the way out
}

/** The second signal's way out: async-signal-safe calls only. */
[[noreturn]] void removeRememberedFilesAndExit (int status) noexcept
{
    // Only armed slots are read; the acquire load pairs with the release store in rememberFile(),
    // so the path is complete.
    for (auto& file : rememberedFiles)
        if (file.state.load (std::memory_order_acquire) == armed)
            unlink (file.path);

    if (progressLineShown.load (std::memory_order_relaxed))
        writeToStandardError ("\r\033[K");

    writeToStandardError ("zenvar-split: stopped at once; unfinished outputs removed, nothing was written\n");
    // _exit skips destructors and atexit handlers, which are not async-signal-safe.
    _exit (status);
}
#endif

void onStopSignal (int signalNumber)
{
    int firstSignal = 0;

    // The exchange succeeds only for the first signal. For a later one it fails and leaves the
    // earlier number in firstSignal, so SIGINT (2) followed by SIGTERM exits with 130.
    if (receivedSignal.compare_exchange_strong (firstSignal, signalNumber))
        return; // the run stops itself at its next check

   #if ! JUCE_WINDOWS
    removeRememberedFilesAndExit (128 + firstSignal);
   #endif
}

Failure::ExitStatus getExitStatusFor (int signalNumber)
{
    switch (signalNumber)
    {
       #if ! JUCE_WINDOWS
        case SIGHUP:
            return Failure::hungUp;
       #endif
        case SIGINT:
            return Failure::interrupted;
        default:
            return Failure::terminated;
    }
}

juce::String getSignalName (int signalNumber)
{
    switch (signalNumber)
    {
       #if ! JUCE_WINDOWS
        case SIGHUP:
            return "SIGHUP";
       #endif
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "signal " + juce::String (signalNumber);
    }
}
} // namespace

//==============================================================================
Interruption::Interruption()
{
    jassert (! isInstalled);
    isInstalled = true;
    // Cleared so that a signal seen under an earlier Interruption does not stop this run.
    receivedSignal.store (0);

    for (size_t i = 0; i < stopSignals.size(); ++i)
    {
       #if JUCE_WINDOWS
        previousHandlers[i] = std::signal (stopSignals[i], onStopSignal);

        // std::signal has already replaced an ignoring disposition, so it is set back to keep an
        // ignored signal ignored.
        if (previousHandlers[i] == SIG_IGN)
            std::signal (stopSignals[i], SIG_IGN);
       #else
        sigaction (stopSignals[i], nullptr, &previousActions[i]);
        // With SA_SIGINFO the previous action is a sa_sigaction function, so sa_handler is not
        // compared then; only a plain SIG_IGN is left in place.
        handled[i] = (previousActions[i].sa_flags & SA_SIGINFO) != 0 || previousActions[i].sa_handler != SIG_IGN;

        if (! handled[i])
            continue;

        struct sigaction action = {};
        action.sa_handler = onStopSignal;
        action.sa_flags = SA_RESTART; // file writes carry on instead of failing with EINTR
        sigemptyset (&action.sa_mask);

        // All stop signals are blocked while the handler runs, so a second one is delivered only
        // after the first handler has returned and never interleaves with it.
        for (const auto other : stopSignals)
            sigaddset (&action.sa_mask, other);

        sigaction (stopSignals[i], &action, nullptr);
       #endif
    }
}

Interruption::~Interruption()
{
    for (size_t i = 0; i < stopSignals.size(); ++i)
    {
       #if JUCE_WINDOWS
        std::signal (stopSignals[i], previousHandlers[i]);
       #else
        if (handled[i])
            sigaction (stopSignals[i], &previousActions[i], nullptr);
       #endif
    }

    isInstalled = false;
}

void Interruption::throwIfRequested()
{
    const auto signalNumber = getReceivedSignal();

    if (signalNumber != 0)
        throw Failure ("stopped by " + getSignalName (signalNumber) + " before the outputs were complete; nothing was written",
                       getExitStatusFor (signalNumber));
}

int Interruption::getReceivedSignal() noexcept
{
    return receivedSignal.load();
}

//==============================================================================
int Interruption::rememberFile (const juce::File& file) noexcept
{
    const char* path = file.getFullPathName().toRawUTF8();
    const auto length = std::strlen (path);

    for (size_t slot = 0; slot < rememberedFiles.size(); ++slot)
    {
        auto& remembered = rememberedFiles[slot];

        // A path that does not fit with its terminating zero is refused rather than cut short.
        if (length >= sizeof (remembered.path))
            return -1;

        int expected = unused;

        // Claiming the slot by compare-exchange keeps two threads from filling the same slot; the
        // release store of armed then publishes the finished path to the handler.
        if (remembered.state.compare_exchange_strong (expected, filling))
        {
            std::memcpy (remembered.path, path, length + 1);
            remembered.state.store (armed, std::memory_order_release);
            return (int) slot;
        }
    }

    return -1;
}

void Interruption::forgetFile (int slot) noexcept
{
    // Slots out of range, including the -1 of a refused rememberFile(), are ignored.
    if (slot >= 0 && slot < (int) rememberedFiles.size())
        rememberedFiles[(size_t) slot].state.store (retired);
}

void Interruption::setProgressLineShown (bool isShown) noexcept
{
    progressLineShown.store (isShown, std::memory_order_relaxed);
}

} // namespace zenvar::split
