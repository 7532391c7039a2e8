#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace zenvar::split
{

/** A run of zenvar-split that cannot go on: its message is shown on stderr as it is, so it says
    what went wrong and, where there is one, what to do about it. */
class Failure : public std::runtime_error
{
public:
    /** Exit statuses of the program. */
    enum ExitStatus
    {
        failed = 1,        // input, plug-in or output trouble; nothing is written
        badArguments = 2,  // the command line asks for something impossible
        checkFailed = 3,   // --check found the band sum away from the all-pass response
        damagedInput = 4,  // band files written, but the input held less audio than its header announced
        hungUp = 129,      // stopped by SIGHUP (128 + 1) before the band files were complete; nothing is written
        interrupted = 130, // stopped by SIGINT (128 + 2), likewise
        terminated = 143   // stopped by SIGTERM (128 + 15), likewise
    };

    explicit Failure (const juce::String& message, ExitStatus status = failed)
        : std::runtime_error (message.toStdString())
        , exitStatus (status)
    {
    }

    ExitStatus getExitStatus() const noexcept { return exitStatus; }

private:
    ExitStatus exitStatus;
};

} // namespace zenvar::split
