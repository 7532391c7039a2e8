// Opens the editor of the built bundle in a real window, as a JUCE host does, on a private virtual
// X display; clicks a band, a group selector and the zoom button through the X server (xdotool);
// checks through the host's side of the plug-in (parameters, saved state, window size) and in
// pictures of the screen (ImageMagick's import) that the clicks did what they should.
//
//   zenvar-editor-window-check [--bundle Zenvar.vst3] [--out DIR]
//
// Writes editor-window-opened.png, editor-window-clicked.png and editor-window-zoomed.png into
// DIR (default: the current directory). Exit status 0 when every check passed, 1 when one failed,
// 2 for a bad command line or missing tools (--help says the same).
//
// A JUCE plug-in inside a JUCE host on Linux shares the host's run loop, and on a machine short of
// CPU time its window sometimes misses a repaint; a failed screen step is worth one more run
// before it is taken for a fault. That is why this is a tool and not part of the test suite.

#include "tools/shared/ArgumentCursor.h"
#include "programs/shared/ScopedStandaloneHost.h"
#include "programs/window-check/PrivateXServer.h"
#include "programs/window-check/WindowCheck.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>
#include <optional>

using namespace zenvar;
using namespace zenvar::windowcheck;

#ifndef ZENVAR_WINDOW_CHECK_DEFAULT_BUNDLE
#define ZENVAR_WINDOW_CHECK_DEFAULT_BUNDLE ""
#endif

namespace
{
int runCheck (const juce::File& bundle, const juce::File& outputFolder)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.size() != 1)
    {
        std::cerr << "zenvar-editor-window-check: no plug-in in " << bundle.getFullPathName() << "\n";
        return 1;
    }

    juce::String error;
    auto shown = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    auto other = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);

    if (shown == nullptr || other == nullptr)
    {
        std::cerr << "zenvar-editor-window-check: " << error << "\n";
        return 1;
    }

    const auto passed = WindowCheck (*shown, *other, outputFolder).run();
    std::cout << (passed ? "all checks passed" : "some checks FAILED") << "; pictures in " << outputFolder.getFullPathName() << "\n";
    return passed ? 0 : 1;
}
const char* const usage = "usage: zenvar-editor-window-check [--bundle Zenvar.vst3] [--out DIR]\n";

void printHelp()
{
    std::cout << usage
              << "Opens the bundle's editor (default: the one this build made) in a real window on a private\n"
                 "Xvfb display, clicks it through the X server and checks what the host sees and what the\n"
                 "screen shows. Writes three pictures into DIR (default: the current directory).\n"
                 "Exit status: 0 every check passed; 1 a check failed; 2 bad command line or missing tools.\n";
}

/** Reads the command line into `bundle` and `outputFolder`; returns the exit status to end with
    (0 after --help, 2 for a bad command line), or nothing to go on. */
std::optional<int> readCommandLine (const juce::StringArray& args, juce::File& bundle, juce::File& outputFolder)
{
    tools::ArgumentCursor cursor (args);

    while (cursor.next())
    {
        if (cursor.isHelp())
        {
            printHelp();
            return 0;
        }

        const auto& option = cursor.getName();
        juce::String value;

        if (option != "--bundle" && option != "--out")
        {
            std::cerr << "zenvar-editor-window-check: unknown option " << option << "\n"
                      << usage;
            return 2;
        }

        if (! cursor.takeValue (value) || value.isEmpty())
        {
            std::cerr << usage;
            return 2;
        }

        (option == "--bundle" ? bundle : outputFolder) = juce::File::getCurrentWorkingDirectory().getChildFile (value);
    }

    if (! bundle.exists())
    {
        std::cerr << usage;
        return 2;
    }

    return std::nullopt;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::File bundle (ZENVAR_WINDOW_CHECK_DEFAULT_BUNDLE);
    auto outputFolder = juce::File::getCurrentWorkingDirectory();
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (const auto status = readCommandLine (args, bundle, outputFolder))
        return *status;

    if (const auto missing = WindowCheck::findMissingPrograms(); ! missing.isEmpty())
    {
        std::cerr << "zenvar-editor-window-check: needs " << missing.joinIntoString (" and ") << " (Debian packages xdotool and imagemagick)\n";
        return 2;
    }

    const PrivateXServer display;

    if (! display.isRunning())
    {
        std::cerr << "zenvar-editor-window-check: cannot start Xvfb (Debian package xvfb)\n";
        return 2;
    }

    // The host opens its X connection before the plug-in's own copy of JUCE opens another on its
    // message thread.
    const tools::ScopedStandaloneHost standaloneHost;
    const juce::ScopedJuceInitialiser_GUI juce;

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << "zenvar-editor-window-check: no display on " << display.getDisplayName() << "\n";
        return 2;
    }

    outputFolder.createDirectory();
    return runCheck (bundle, outputFolder);
}
