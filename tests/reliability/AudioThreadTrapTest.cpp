// The trap behind the real-time checks must itself be proven: whatever it is meant to catch on an
// audio thread it catches, names the function that did it, and it stays quiet everywhere else.

#include "reliability/AudioThreadTrap.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
using zenvar::test::AudioThreadTrap;

// Pointers escape through here so the compiler cannot drop an allocation and its release.
void* volatile escapedPointer = nullptr;
// Shared by the mutex case and the condition-wait case; the latter waits while holding the lock
// taken in its prepare step.
std::mutex someMutex;
juce::CriticalSection someCriticalSection;

// Each offence ends with a compiler barrier, so its call cannot become a tail jump that would
// drop this frame from the call stack the trap reports.
#define ZENVAR_KEEP_FRAME asm volatile ("" ::: "memory")

// noinline keeps each offence in a frame of its own, so its name appears in the call stack the
// trap reports, which the tests search for.
[[gnu::noinline]] void allocateWithNewOnPurpose()
{
    escapedPointer = ::operator new (64);
    ZENVAR_KEEP_FRAME;
}

[[gnu::noinline]] void allocateWithMallocOnPurpose()
{
    escapedPointer = std::malloc (48);
    ZENVAR_KEEP_FRAME;
}

[[gnu::noinline]] void growVectorOnPurpose()
{
    // escapedPointer must hold the empty vector made by makeVector, so this first push_back has to
    // allocate.
    static_cast<std::vector<int>*> (escapedPointer)->push_back (1);
    ZENVAR_KEEP_FRAME;
}

[[gnu::noinline]] void freeOnPurpose()
{
    // Frees memory from mallocEscaped, allocated before the audio-thread scope, so only the
    // release is caught.
    std::free (escapedPointer);
    ZENVAR_KEEP_FRAME;
}

[[gnu::noinline]] void lockMutexOnPurpose()
{
    {
        // The lock is taken and dropped within the inner block; taking it is the offence.
        const std::scoped_lock lock (someMutex);
    }
    ZENVAR_KEEP_FRAME;
}

[[gnu::noinline]] void lockCriticalSectionOnPurpose()
{
    {
        const juce::ScopedLock lock (someCriticalSection);
    }
    ZENVAR_KEEP_FRAME;
}

[[gnu::noinline]] void sleepOnPurpose()
{
    std::this_thread::sleep_for (std::chrono::microseconds (1));
    ZENVAR_KEEP_FRAME;
}

int somePipe[2] { -1, -1 };
std::condition_variable someCondition;

[[gnu::noinline]] void writeToPipeOnPurpose()
{
    const char byte = 0;
    // Writes to the pipe opened by openPipe; the result is ignored on purpose.
    [[maybe_unused]] const auto written = ::write (somePipe[1], &byte, 1);
    ZENVAR_KEEP_FRAME;
}

[[gnu::noinline]] void wakeAWaiterOnPurpose()
{
    someCondition.notify_one();
    ZENVAR_KEEP_FRAME;
}

[[gnu::noinline]] void waitOnConditionOnPurpose()
{
    // adopt_lock takes over the mutex already locked by lockSomeMutex. release () then lets go of
    // it without unlocking, leaving unlockSomeMutex to unlock it.
    std::unique_lock lock (someMutex, std::adopt_lock);
    someCondition.wait_for (lock, std::chrono::microseconds (1));
    lock.release();
    ZENVAR_KEEP_FRAME;
}

// prepare runs before the audio-thread scope and cleanUp after it, so only the calls made by
// offence are inside.
struct OffenceCase
{
    const char* name;
    void (*prepare)();
    void (*offence)();
    void (*cleanUp)();
    bool needsReplacedFunctions; // locks, waits and system calls: not trapped in sanitizer builds
    // Matched as a prefix of the description, so "wait (pthread_cond_" accepts either
    // condition-wait function.
    const char* expectedWhat;
    const char* expectedFunction;
};

void nothing() {}
void freeEscaped() { std::free (escapedPointer); }
void deleteEscaped() { ::operator delete (escapedPointer); }
void mallocEscaped() { escapedPointer = std::malloc (32); }
void makeVector() { escapedPointer = new std::vector<int>(); }
void deleteVector() { delete static_cast<std::vector<int>*> (escapedPointer); }
void openPipe() { [[maybe_unused]] const auto opened = ::pipe (somePipe); }
void closePipe() { ::close (somePipe[0]); ::close (somePipe[1]); }
void lockSomeMutex() { someMutex.lock(); }
void unlockSomeMutex() { someMutex.unlock(); }

const OffenceCase offenceCases[] = {
    { "operator new", nothing, allocateWithNewOnPurpose, deleteEscaped, false, "heap allocation", "allocateWithNewOnPurpose" },
    { "malloc", nothing, allocateWithMallocOnPurpose, freeEscaped, false, "heap allocation", "allocateWithMallocOnPurpose" },
    { "a growing std::vector", makeVector, growVectorOnPurpose, deleteVector, false, "heap allocation", "growVectorOnPurpose" },
    { "free of older memory", mallocEscaped, freeOnPurpose, nothing, false, "heap deallocation", "freeOnPurpose" },
    { "std::mutex", nothing, lockMutexOnPurpose, nothing, true, "lock", "lockMutexOnPurpose" },
    { "juce::CriticalSection", nothing, lockCriticalSectionOnPurpose, nothing, true, "lock", "lockCriticalSectionOnPurpose" },
    { "sleeping", nothing, sleepOnPurpose, nothing, true, "wait", "sleepOnPurpose" },
    { "writing to a pipe", openPipe, writeToPipeOnPurpose, closePipe, true, "system call (write)", "writeToPipeOnPurpose" },
    { "waking a waiting thread", nothing, wakeAWaiterOnPurpose, nothing, true, "system call (pthread_cond_signal)", "wakeAWaiterOnPurpose" },
    { "waiting on a condition", lockSomeMutex, waitOnConditionOnPurpose, unlockSomeMutex, true, "wait (pthread_cond_", "waitOnConditionOnPurpose" },
};

class AudioThreadTrapTest : public ::testing::Test
{
protected:
    // Clearing on both sides keeps one test's offences out of the next.
    void SetUp() override { AudioThreadTrap::clear(); }
    void TearDown() override { AudioThreadTrap::clear(); }
};
} // namespace

TEST_F (AudioThreadTrapTest, CatchesEachOffenceOnAnAudioThreadAndNamesTheCaller)
{
    for (const auto& offenceCase : offenceCases)
    {
        SCOPED_TRACE (offenceCase.name);

        // Cases that need the replaced functions are skipped where locks cannot be trapped.
        if (offenceCase.needsReplacedFunctions && ! AudioThreadTrap::canTrapLocks())
            continue;

        // Cleared for each case, so the first offence described belongs to this case.
        AudioThreadTrap::clear();
        offenceCase.prepare();

        {
            const AudioThreadTrap::ScopedAudioThread audioThread;
            offenceCase.offence();
        }

        offenceCase.cleanUp();

        EXPECT_GE (AudioThreadTrap::getNumOffences(), 1);
        const auto description = AudioThreadTrap::describeFirstOffence();
        // rfind with position 0 matches only at the start, which makes it a prefix test.
        EXPECT_EQ (description.rfind (offenceCase.expectedWhat, 0), 0u) << description;
        EXPECT_NE (description.find (offenceCase.expectedFunction), std::string::npos) << description;
    }
}

TEST_F (AudioThreadTrapTest, CountsTheOffencesOfEachPlaceApartAndNamesThePlace)
{
    {
        const AudioThreadTrap::ScopedAudioThread audioThread;

        // The expected 7 offences come from 3 allocations and 3 deletes in the loop plus 1 malloc.
        // The free after the scope is not counted.
        for (int i = 0; i < 3; ++i)
        {
            allocateWithNewOnPurpose();
            ::operator delete (escapedPointer);
        }

        allocateWithMallocOnPurpose();
    }

    std::free (escapedPointer);

    const auto sites = AudioThreadTrap::getOffenceSites();
    const auto countFrom = [&sites] (const std::string& whatStart, const char* function)
    {
        int count = 0;

        for (const auto& site : sites)
            if (site.what.rfind (whatStart, 0) == 0 && ! site.frames.empty()
                && std::any_of (site.frames.begin(), site.frames.begin() + (std::ptrdiff_t) std::min<size_t> (3, site.frames.size()),
                                [function] (const std::string& frame) { return frame.find (function) != std::string::npos; }))
                count += site.count;

        return count;
    };

    EXPECT_EQ (countFrom ("heap allocation", "allocateWithNewOnPurpose"), 3);
    EXPECT_EQ (countFrom ("heap allocation", "allocateWithMallocOnPurpose"), 1);
    EXPECT_EQ (countFrom ("heap deallocation", "CountsTheOffencesOfEachPlaceApart"), 3);
    EXPECT_EQ (AudioThreadTrap::getNumOffences(), 7);
    EXPECT_EQ (AudioThreadTrap::getNumOffencesWithoutSite(), 0);
}

// With no ScopedAudioThread, none of the cases may record anything, their prepare and cleanUp
// steps included.
TEST_F (AudioThreadTrapTest, IgnoresTheSameOffencesOutsideAnAudioThread)
{
    for (const auto& offenceCase : offenceCases)
    {
        SCOPED_TRACE (offenceCase.name);
        offenceCase.prepare();
        offenceCase.offence();
        offenceCase.cleanUp();
    }

    EXPECT_EQ (AudioThreadTrap::getNumOffences(), 0) << AudioThreadTrap::describeFirstOffence();
}

TEST_F (AudioThreadTrapTest, OtherThreadsMayAllocateWhileOneThreadIsAnAudioThread)
{
    std::atomic<bool> go { false }, otherThreadDone { false };
    std::vector<int> arithmetic (1024, 3);
    long sum = 0;

    std::thread other ([&]
                       {
                           // The other thread spins on an atomic until the audio thread is in
                           // scope, so its allocations fall inside that window.
                           while (! go.load())
                               continue;

                           // The string is too long for small-string storage, so each of the 100
                           // copies allocates.
                           std::vector<std::string> strings (100, "a string too long for small-string storage");
                           otherThreadDone.store (! strings.empty());
                       });

    {
        const AudioThreadTrap::ScopedAudioThread audioThread;
        go.store (true);

        // Arithmetic and atomics neither allocate nor lock.
        while (! otherThreadDone.load())
            for (auto value : arithmetic)
                sum += value;
    }

    other.join();
    EXPECT_EQ (AudioThreadTrap::getNumOffences(), 0) << AudioThreadTrap::describeFirstOffence();
    // Shows that the arithmetic loop ran at least once.
    EXPECT_GT (sum, 0);
}
