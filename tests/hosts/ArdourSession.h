#pragma once

#include <juce_core/juce_core.h>

namespace zenvar::test
{

/** The plug-in formats Ardour loads Zenvar in. */
enum class PluginFormat
{
    vst3,
    lv2
};

/** "VST3" or "LV2", as Ardour and the test names spell them. */
juce::String getFormatName (PluginFormat format);

/** A private Ardour 7 installation and one session, driven step by step through ardour7-lua.

    Everything Ardour reads or writes stays under the work folder: its HOME (configuration, plug-in
    cache, export presets), the plug-in folder holding only the built bundle (VST3_PATH or
    LV2_PATH), the session and the exports; nothing of the user's own setup takes part.

    Each step is one ardour7-lua process running tests/hosts/ardour/session-step.lua. Ardour 7.3's
    export can corrupt its own heap (seen with no plug-in loaded), which aborts the process during
    or after the export; so an export runs on a copy of the session, is repeated when it stopped
    before finishing, and counts once the step has said it is done, whatever happens afterwards.
    Every other step must also exit cleanly.
*/
class ArdourSession
{
public:
    /** What one step printed and how it ended. */
    struct StepResult
    {
        bool completed = false;     // the step reported "done"
        int exitStatus = -1;        // the process's exit status (128 + signal after a crash)
        juce::StringArray findings; // the step's "zenvar|..." lines, without the prefix
        juce::String log;           // everything the process printed
    };

    /** Prepares the private installation for `format` under `workFolder` (which must be empty):
        copies the built bundle into the private plug-in folder and, for VST3, has Ardour's scanner
        index it. */
    ArdourSession (const juce::File& workFolder, PluginFormat format);

    /** Why the installation could not be made, or an empty string. */
    juce::String getSetupError() const { return setupError; }

    //==============================================================================
    /** The session folder and its session file (they exist once the "create" step has run). */
    juce::File getSessionFolder() const;
    juce::File getSessionFile() const;

    /** The folder holding the session's own audio files. */
    juce::File getAudioFilesFolder() const;

    /** The name of track `track` (1 to 4), as the "create" step names them. */
    static juce::String getTrackName (int track);

    //==============================================================================
    /** Runs a step that changes the session ("create", "add-plugins", "resave", "set-crossovers")
        with extra environment variables; it must report done and exit with status 0. */
    StepResult runSessionStep (const juce::String& step, const juce::StringPairArray& arguments = {});

    /** Exports track `track` (1 to 4) soloed, as 32-bit float WAV, from a copy of the session, and
        returns the exported file (which does not exist if every attempt failed; then `failure`
        says why). */
    juce::File exportTrack (int track, const juce::String& exportName, juce::String& failure);

private:
    StepResult runStep (const juce::File& sessionFolder, const juce::String& step, const juce::StringPairArray& arguments);
    juce::String installBundle();
    juce::String scanVst3Bundle();
    juce::String installExportPreset();
    juce::StringPairArray getEnvironment() const;

    juce::File workFolder;
    PluginFormat format;
    juce::File home, pluginFolder, exportFolder;
    juce::String setupError;
    int exportRuns = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArdourSession)
};

} // namespace zenvar::test
