#pragma once

// What the trap saw on the audio thread while a host called a plug-in format's process entry,
// sorted into what the plug-in promises never to do there and the locks the framework's wrappers
// take on every block by design.

#include "reliability/AudioThreadTrap.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zenvar::test
{

/** A lock a format's wrapper takes on every block, which cannot go without changing the
    framework's design: uncontended unless another thread holds it at that moment. The boundary
    trap reports it by name and count instead of failing. Recognised by `takenIn`, part of the name
    of the function that takes it: the first frame of the lock call's stack that is not the lock
    function or the framework's lock class. */
struct AllowedLock
{
    const char* name;
    const char* takenIn;
};

/** The offences of one run, judged: heap calls, system calls, waits and any lock not allowed are
    forbidden; the allowed locks are counted by name. */
class BoundaryTrapVerdict
{
public:
    BoundaryTrapVerdict (const std::vector<AudioThreadTrap::OffenceSite>& sites, const std::vector<AllowedLock>& allowedLocks)
        : numWithoutSite (AudioThreadTrap::getNumOffencesWithoutSite())
    {
        for (const auto& site : sites)
        {
            if (site.what.rfind ("heap", 0) == 0)
                numHeapCalls += site.count;

            if (const auto* allowed = findAllowedLock (site, allowedLocks))
                allowedCounts[allowed->name] += site.count;
            else
                forbidden.push_back (site);
        }
    }

    /** Heap allocations, reallocations and frees. */
    int getNumHeapCalls() const noexcept { return numHeapCalls; }

    /** Every offence that is not an allowed lock. */
    int getNumForbidden() const noexcept
    {
        auto total = numWithoutSite;

        for (const auto& site : forbidden)
            total += site.count;

        return total;
    }

    /** How often each allowed lock was taken, for example "the processor's callback lock 960";
        "none" when none was. */
    std::string describeAllowed() const
    {
        std::ostringstream text;

        for (const auto& [name, count] : allowedCounts)
            text << (text.tellp() > 0 ? ", " : "") << name << " " << count;

        return text.tellp() > 0 ? text.str() : "none";
    }

    /** Every forbidden offence with its count and the call stack it came from. */
    std::string describeForbidden() const
    {
        std::ostringstream text;

        for (const auto& site : forbidden)
        {
            text << site.count << " x " << site.what << " from:\n";

            for (size_t frame = 0; frame < site.frames.size(); ++frame)
                text << "  #" << frame << " " << site.frames[frame] << "\n";
        }

        if (numWithoutSite > 0)
            text << numWithoutSite << " more from places beyond the trap's " << AudioThreadTrap::maxSites << " sites\n";

        return text.str();
    }

private:
    static const AllowedLock* findAllowedLock (const AudioThreadTrap::OffenceSite& site, const std::vector<AllowedLock>& allowedLocks)
    {
        if (site.what.rfind ("lock", 0) != 0)
            return nullptr;

        // Where the call stacks name no function (Windows), a lock cannot be told from another.
        static const AllowedLock unnamedLock { "locks (their takers unnamed on this platform)", "" };

        if (! AudioThreadTrap::canNameCallers())
            return &unnamedLock;

        const auto isLockMachinery = [] (const std::string& frame)
        {
            for (const auto* name : { "pthread_mutex_lock", "pthread_mutex_trylock", "CriticalSection::enter", "CriticalSection::tryEnter", "std::mutex::lock" })
                if (frame.find (name) != std::string::npos)
                    return true;

            return false;
        };

        const auto taker = std::find_if_not (site.frames.begin(), site.frames.end(), isLockMachinery);

        if (taker == site.frames.end())
            return nullptr;

        for (const auto& allowed : allowedLocks)
            if (taker->find (allowed.takenIn) != std::string::npos)
                return &allowed;

        return nullptr;
    }

    int numHeapCalls = 0;
    int numWithoutSite = 0;
    std::map<std::string, int> allowedCounts;
    std::vector<AudioThreadTrap::OffenceSite> forbidden;
};

} // namespace zenvar::test
