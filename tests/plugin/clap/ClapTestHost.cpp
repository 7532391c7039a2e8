/*
 * Implements the test host's `clap_host`. The constructor fills in the callbacks, and each one
 * finds its `ClapTestHost` through `host_data` and counts the request. `getExtension` hands out
 * static extension tables that record what the plug-in asks for in the same way. `runEventLoopFor`
 * plays the host's main thread: it delivers a pending `on_main_thread` callback and fires
 * registered timers on the plug-in given to `attach`, and `runEventLoopUntil` polls a condition
 * between 10 ms slices of that loop. Log messages may arrive from any thread and are kept under
 * `logLock`.
 */
#include "ClapTestHost.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace zenvar::test
{

ClapTestHost::ClapTestHost (bool offerTimerSupport)
    : offersTimerSupport (offerTimerSupport)
{
    host.clap_version = CLAP_VERSION;
    // `from()` casts `host_data` back to this object, which is one reason the class cannot be
    // copied.
    host.host_data = this;
    host.name = "Zenvar test host";
    host.vendor = "Vantorell";
    host.url = "https://www.vantorell.com";
    host.version = "1.0";
    host.get_extension = getExtension;
    host.request_restart = [] (const clap_host* h)
    { ++from (h).restartRequests; };
    // Process requests are ignored because the tests call `process` themselves.
    host.request_process = [] (const clap_host*) {};
    host.request_callback = [] (const clap_host* h)
    { ++from (h).callbackRequests; };
}

ClapTestHost& ClapTestHost::from (const clap_host* host) noexcept
{
    // Valid only for a `clap_host` built by this class, whose `host_data` the constructor set.
    return *static_cast<ClapTestHost*> (host->host_data);
}

const void* ClapTestHost::getExtension (const clap_host* host, const char* id) noexcept
{
    // These tables are static and shared by every host object; each callback reaches its own host
    // through `from (h)`, so one table serves all instances.
    static const clap_host_log logExtension {
        [] (const clap_host* h, clap_log_severity severity, const char* message)
        {
            auto& self = from (h);
            // The lock is needed because the plug-in may log from its audio or other threads; a
            // null message is stored as empty text.
            const std::lock_guard<std::mutex> lock (self.logLock);
            self.logMessages.push_back ({ severity, message != nullptr ? message : "" });
        }
    };

    // The callbacks follow `clap_host_params` order: rescan, clear, request_flush. Only rescans
    // and flush requests are counted.
    static const clap_host_params paramsExtension {
        [] (const clap_host* h, clap_param_rescan_flags)
        { ++from (h).parameterRescans; },
        [] (const clap_host*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host* h)
        { ++from (h).flushRequests; }
    };

    static const clap_host_state stateExtension {
        [] (const clap_host* h)
        { ++from (h).stateMarkedDirty; }
    };

    // The host grants every resize and show request; the test checks what was asked.
    static const clap_host_gui guiExtension {
        [] (const clap_host*) {},
        [] (const clap_host* h, uint32_t width, uint32_t height)
        {
            from (h).resizeRequests.emplace_back (width, height);
            return true;
        },
        [] (const clap_host*)
        { return true; },
        [] (const clap_host*)
        { return true; },
        [] (const clap_host*, bool) {}
    };

    // Unregister reports success only when the ID was registered, that is, when `erase` removed
    // exactly one entry.
    static const clap_host_timer_support timerExtension {
        [] (const clap_host* h, uint32_t periodMilliseconds, clap_id* timerId)
        {
            // IDs start at 1 and only grow, so an ID is never handed out twice; the period stored
            // in `timers` is what `runEventLoopFor` fires by.
            auto& self = from (h);
            *timerId = self.nextTimerId++;
            self.timers[*timerId] = periodMilliseconds;
            return true;
        },
        [] (const clap_host* h, clap_id timerId)
        { return from (h).timers.erase (timerId) == 1; }
    };

    if (std::strcmp (id, CLAP_EXT_LOG) == 0)
        return &logExtension;

    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &paramsExtension;

    if (std::strcmp (id, CLAP_EXT_STATE) == 0)
        return &stateExtension;

    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &guiExtension;

    // Timer support is offered only when the constructor allowed it, so a test can run the plug-in
    // against a host without it.
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0 && from (host).offersTimerSupport)
        return &timerExtension;

    return nullptr;
}

void ClapTestHost::runEventLoopFor (int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds (milliseconds);
    // Looked up once per call. Without an attached plug-in or its timer extension, timers stay
    // registered but never fire.
    const auto* timerSupport = attachedPlugin != nullptr
                                 ? static_cast<const clap_plugin_timer_support*> (attachedPlugin->get_extension (attachedPlugin, CLAP_EXT_TIMER_SUPPORT))
                                 : nullptr;
    std::map<clap_id, Clock::time_point> nextFiring;

    while (Clock::now() < end)
    {
        // `exchange (0)` takes every request made since the last pass, so several requests give
        // one `on_main_thread` call; requests counted while nothing is attached are dropped.
        if (callbackRequests.exchange (0) > 0 && attachedPlugin != nullptr)
            attachedPlugin->on_main_thread (attachedPlugin);

        // A copy, because a timer callback may register or unregister timers.
        const auto registered = timers;

        for (const auto& [id, period] : registered)
        {
            // A timer first seen in this call is due at once, since `nextFiring` is local to each
            // call. After each firing, its due time moves one period past the previous due time
            // rather than past now. For a 50 ms timer that is 0, 50, 100 ms, so a late pass
            // catches up on the following passes.
            auto& due = nextFiring.try_emplace (id, Clock::now()).first->second;

            if (timerSupport != nullptr && Clock::now() >= due)
            {
                timerSupport->on_timer (attachedPlugin, id);
                due += std::chrono::milliseconds (period);
            }
        }

        // The 1 ms sleep sets the loop's timing resolution at about a millisecond plus the time
        // one pass takes.
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

bool ClapTestHost::runEventLoopUntil (const std::function<bool()>& isDone, int timeoutMilliseconds)
{
    // With the default 10000 ms timeout this is up to 1000 checks. The check after the loop counts
    // a condition that became true during the last slice.
    constexpr int slice = 10;

    for (int waited = 0; waited < timeoutMilliseconds; waited += slice)
    {
        if (isDone())
            return true;

        runEventLoopFor (slice);
    }

    return isDone();
}

std::vector<ClapTestHost::LogMessage> ClapTestHost::getLogMessages() const
{
    const std::lock_guard<std::mutex> lock (logLock);
    return logMessages;
}

std::string ClapTestHost::describeComplaints() const
{
    std::string text;

    for (const auto& message : getLogMessages())
        if (message.severity >= CLAP_LOG_WARNING)
            text += "[" + std::to_string (message.severity) + "] " + message.text + "\n";

    return text;
}

} // namespace zenvar::test
