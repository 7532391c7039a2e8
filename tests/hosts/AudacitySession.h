#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace zenvar::test
{

/** A private Audacity 3 with Zenvar.lv2 installed, driven as a user's scripts drive it: through
    Audacity's scripting pipe (the mod-script-pipe module, enabled in its configuration).

    Everything Audacity writes stays under the work folder: its HOME (the configuration, the plug-in
    registry, ~/.lv2 holding the built bundle) and its folder for unsaved projects. Audacity also
    scans the machine's own LV2 plug-ins, as it does for a user. It runs on the caller's X display.

    The pipe's path is Audacity's, one per user (/tmp/audacity_script_pipe.*.<uid>): only one
    session may run at a time. Every wait is bounded; a modal dialog (which stops Audacity from
    answering) shows as a command that did not finish, and describeWindows() names what is open.
*/
class AudacitySession
{
public:
    /** What Audacity answered to one command. */
    struct Reply
    {
        bool finished = false; // Audacity reported "BatchCommand finished: OK"
        juce::String text;     // everything it sent back, or why nothing came
    };

    /** Prepares the private installation under `workFolder` (which must be empty): the
        configuration, and the built bundle in ~/.lv2. */
    explicit AudacitySession (const juce::File& workFolder);

    /** Stops Audacity: asked first, then killed. */
    ~AudacitySession();

    /** Starts Audacity once to scan its plug-ins, as at a user's first start, then again with
        scripting on, and connects to its scripting pipe; an empty string when it answers, or why
        it does not. */
    juce::String start();

    /** Sends one scripting command (for example "SelectAll:") and waits up to `timeoutSeconds`
        for its answer. */
    Reply runCommand (const juce::String& command, int timeoutSeconds = 120);

    /** The fields of the plug-in registry's entry whose Path is `pluginPath` (for LV2, the URI),
        as Audacity wrote them; empty when there is none. */
    juce::StringPairArray getRegistryEntry (const juce::String& pluginPath) const;

    /** The titles of Audacity's visible windows, for failure messages. */
    juce::String describeWindows() const;

    /** What Audacity printed so far. */
    juce::String getLog() const;

private:
    juce::String writeConfiguration (bool withScripting);
    juce::String launch (bool withScripting);
    juce::String installBundle();
    juce::String openPipe();
    bool isScanFinished();
    bool isProjectWindowShown();
    int getNumProcessesInGroup() const;
    bool isRunning();
    void stop();

    juce::File workFolder, home, unsavedProjects, logFile;
    pid_t process = -1, processGroup = -1;
    int toAudacity = -1, fromAudacity = -1;
    juce::String setupError;

    JUCE_DECLARE_NON_COPYABLE (AudacitySession)
};

} // namespace zenvar::test
