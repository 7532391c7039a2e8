#pragma once

#include <juce_core/juce_core.h>

namespace zenvar::split
{

/** Turns SIGINT, SIGTERM and SIGHUP into an orderly stop that leaves nothing behind.

    While an Interruption exists, the first of these signals only records its number. The work
    calls throwIfRequested() between steps and blocks; it throws the Failure that unwinds the run,
    so each unfinished output is removed by its owner and the progress line is cleared on the way.
    Should a second signal arrive before the run got that far (a stalled disk, say), the handler
    itself removes the temporary files registered with rememberFile() and ends the process with the
    status of the first signal, using only async-signal-safe calls. A signal that was ignored when
    the program started (nohup, a background job of a shell) stays ignored.

    On Windows there is no SIGHUP; SIGINT and SIGTERM set the flag, and a second one ends the
    process the system's way, leaving its temporary files to the next run.

    Construct and destroy on the main thread; the queries may be called from any thread. */
class Interruption
{
public:
    /** Installs the handlers; the destructor puts the previous ones back. One at a time. */
    Interruption();
    ~Interruption();

    /** Throws the Failure for the first signal received, if there was one: exit status 128 plus
        the signal's number. */
    static void throwIfRequested();

    /** The number of the first signal received, or 0 when there was none. */
    static int getReceivedSignal() noexcept;

    //==============================================================================
    /** Copies the path of `file` where the handler can reach it without allocating, so that the
        handler can remove the file if the process must end at once. Returns the slot to pass to
        forgetFile(), or -1 when the path is too long or every slot has been used (the file is
        then left to its owner and to the next run). */
    static int rememberFile (const juce::File& file) noexcept;

    /** Tells the handler to leave the file in `slot` alone (renamed or removed); -1 is ignored. */
    static void forgetFile (int slot) noexcept;

    /** Tells the handler whether a progress line stands on the terminal, to clear it on the way out. */
    static void setProgressLineShown (bool isShown) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE (Interruption)
};

} // namespace zenvar::split
