#pragma once

#include <juce_events/juce_events.h>

namespace zenvar::tools
{

/** Makes JUCE treat this program as a standalone application, as any JUCE host program is, for
    as long as it exists: only then does JUCE make Xlib thread-safe and install its X error
    handler, which ignores the harmless errors of a display without a window manager (Xlib's
    default handler would end the process). Nothing ever creates the application object.
    Construct it before JUCE's GUI is initialised, so the host opens its X connection this way
    before the plug-in's own copy of JUCE opens another. [message thread] */
class ScopedStandaloneHost
{
public:
    ScopedStandaloneHost()
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
        { return nullptr; };
    }
    ~ScopedStandaloneHost() { juce::JUCEApplicationBase::createInstance = nullptr; }

    ScopedStandaloneHost (const ScopedStandaloneHost&) = delete;
    ScopedStandaloneHost& operator= (const ScopedStandaloneHost&) = delete;
};

} // namespace zenvar::tools
