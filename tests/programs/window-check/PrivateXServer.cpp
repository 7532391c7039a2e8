/*
 * Starts Xvfb on a display number it picks for itself and points DISPLAY at that display for the
 * object's lifetime. The destructor puts the earlier DISPLAY back, or unsets it if there was none,
 * then kills the server. A failed start, an unreadable number or an early end of output leaves
 * running false and DISPLAY untouched.
 */
#include "programs/window-check/PrivateXServer.h"

#include <cstdlib>

namespace zenvar::windowcheck
{

PrivateXServer::PrivateXServer()
{
    const juce::StringArray command { "Xvfb", "-displayfd", "1", "-terminate", "-nolisten", "tcp", "-extension", "MIT-SHM", "-screen", "0", "1280x1024x24" };

    if (! server.start (command, juce::ChildProcess::wantStdOut))
        return;

    // Xvfb writes the display number it chose, then a newline, once it accepts clients.
    juce::String number;
    char c = 0;

    // Reads one byte at a time so nothing after the newline is consumed; if the pipe closes first,
    // the loop stops with whatever digits arrived.
    while (server.readProcessOutput (&c, 1) == 1 && c != '\n')
        number += c;

    if (number.isEmpty() || ! number.containsOnly ("0123456789"))
    {
        server.kill();
        return;
    }

    // Saved before the overwrite so that the destructor can restore the old value or unset the
    // variable.
    const auto* current = std::getenv ("DISPLAY");
    hadDisplay = current != nullptr;
    previousDisplay = hadDisplay ? juce::String (current) : juce::String();
    displayName = ":" + number;
    setenv ("DISPLAY", displayName.toRawUTF8(), 1);
    running = true;
}

PrivateXServer::~PrivateXServer()
{
    if (running)
    {
        if (hadDisplay)
            setenv ("DISPLAY", previousDisplay.toRawUTF8(), 1);
        else
            unsetenv ("DISPLAY");
    }

    server.kill();
}

} // namespace zenvar::windowcheck
