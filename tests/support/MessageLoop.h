#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own step of its message loop (Linux and Windows), which it does not export in a
// header; a build without modal loops offers no other way to run the loop for a while.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace zenvar::test
{

/** Runs the message loop on the calling (message) thread for about `milliseconds`, so that
    timers and posted messages are handled as in a host between two of its calls. */
inline void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

} // namespace zenvar::test
