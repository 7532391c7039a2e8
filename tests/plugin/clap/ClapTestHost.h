#pragma once

#include <clap/clap.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zenvar::test
{

/** The host side of one plug-in instance, as a desktop CLAP host on Linux offers it: the
    `clap_host` the plug-in talks to, with the log, parameters, state, GUI and (unless turned off)
    timer-support extensions. It records what the plug-in asks of it, and its event loop runs the
    plug-in's timers and main-thread callbacks. One host object serves one instance, as in a DAW
    where each instance gets its own. [main thread] */
class ClapTestHost
{
public:
    explicit ClapTestHost (bool offerTimerSupport = true);

    const clap_host* get() const noexcept { return &host; }

    /** Tells the host which plug-in it serves, once the instance exists (for the event loop). */
    void attach (const clap_plugin* plugin) noexcept { attachedPlugin = plugin; }

    /** Runs the host's event loop for about `milliseconds`: every registered timer fires at its
        period and a requested main-thread callback is delivered, as a host's GUI thread does. */
    void runEventLoopFor (int milliseconds);

    /** Runs the event loop until `isDone` returns true, checked every few milliseconds, or until
        `timeoutMilliseconds` have passed; returns the last answer of `isDone`. For waiting on what
        the plug-in's GUI does on the host's timer without guessing how long it takes. */
    bool runEventLoopUntil (const std::function<bool()>& isDone, int timeoutMilliseconds = 10000);

    //==============================================================================
    struct LogMessage
    {
        clap_log_severity severity;
        std::string text;
    };

    /** What the plug-in logged (from any thread), including the complaints of its CLAP layer
        about the host. */
    std::vector<LogMessage> getLogMessages() const;

    /** Messages of warning severity or worse, one per line, for test failure output. */
    std::string describeComplaints() const;

    // Requests the plug-in may make from any thread.
    std::atomic<int> flushRequests { 0 };
    std::atomic<int> callbackRequests { 0 };
    std::atomic<int> restartRequests { 0 };
    std::atomic<int> stateMarkedDirty { 0 };
    std::atomic<int> parameterRescans { 0 };

    /** The window sizes the plug-in's editor asked for, in order. [main thread] */
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;

    /** The plug-in's timers now registered: ID to period in milliseconds. [main thread] */
    std::map<clap_id, uint32_t> timers;

private:
    static ClapTestHost& from (const clap_host* host) noexcept;
    static const void* getExtension (const clap_host* host, const char* id) noexcept;

    clap_host host;
    bool offersTimerSupport;
    const clap_plugin* attachedPlugin = nullptr;
    mutable std::mutex logLock;
    std::vector<LogMessage> logMessages;
    clap_id nextTimerId = 1;

    ClapTestHost (const ClapTestHost&) = delete;
    ClapTestHost& operator= (const ClapTestHost&) = delete;
};

} // namespace zenvar::test
