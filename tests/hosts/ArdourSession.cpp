/*
 * Builds a private Ardour installation under one work folder and drives a session through it, one
 * ardour7-lua process per step. The constructor creates the folders, copies in the built bundle
 * and the export format files, and for VST3 runs Ardour's scanner; once a stage fails, the later
 * stages are skipped and setupError keeps the reason. Each step runs as an env -i command line
 * made from getEnvironment plus step variables, under timeout, through /bin/sh. The step's log is
 * then scanned for "zenvar|" lines. A step counts as completed only when it printed "zenvar|done".
 * Exports run on numbered copies of the session folder and are retried.
 */
#include "hosts/ArdourSession.h"

#include "support/BuiltBundle.h"

namespace zenvar::test
{
namespace
{
const juce::String sessionName ("zenvar");
const juce::String trackNamePrefix ("Band");
// Passed to timeout as the step's limit; runShell waits 10 s beyond it, the same grace that
// timeout's -k 10 gives before it kills.
constexpr int stepTimeoutSeconds = 180;
// How many fresh session copies exportTrack tries; each failed attempt appends its own report to
// the caller's failure text.
constexpr int exportAttempts = 5;

// The export format and preset the steps export with (32-bit float WAV at the session rate, no
// dither, no normalising), shipped beside the step script.
const char* const exportPresetId = "0d6bd1f6-5a43-4c8e-9a0b-6c1f5e3d7a21";

juce::File getBuiltBundle (PluginFormat format)
{
    // VST3 uses the bundle the test support locates; LV2 uses the path fixed at build time.
    return format == PluginFormat::vst3 ? zenvar::test::getBuiltBundle() : juce::File (ZENVAR_LV2_BUNDLE_PATH);
}

juce::String getPluginId (PluginFormat format)
{
    // What Ardour lists the plug-in under: the VST3 component's class ID, or the LV2 URI.
    return format == PluginFormat::vst3 ? "5653545A7661727A656E766172000000" : ZENVAR_LV2_URI;
}

juce::String quoted (const juce::String& text)
{
    // Single-quotes the text for /bin/sh; an embedded quote becomes '\'' (close, escaped quote,
    // reopen), so it's becomes 'it'\''s'.
    return "'" + text.replace ("'", "'\\''") + "'";
}

/** Runs a shell command line, returning its exit status (128 + signal for a crash, -1 when it
    could not start or ran out of time). */
int runShell (const juce::String& commandLine, int timeoutSeconds)
{
    juce::ChildProcess process;

    // Stream flags 0 read nothing back through pipes; every caller redirects output into a log
    // file instead.
    if (! process.start (juce::StringArray { "/bin/sh", "-c", commandLine }, 0))
        return -1;

    // Waits 10 s past the limit so the shell's own timeout normally ends the command first; a
    // command still running is killed and reported as -1, like one that never started.
    if (! process.waitForProcessToFinish ((timeoutSeconds + 10) * 1000))
    {
        process.kill();
        return -1;
    }

    // The status is the shell's, so a crash shows as 128 + signal and a step stopped by timeout
    // shows timeout's status.
    return (int) process.getExitCode();
}

// Keeps only lines that start with the prefix, with the prefix removed, so "zenvar|done" becomes
// "done"; a prefix in mid-line is ignored.
juce::StringArray findingsIn (const juce::String& log)
{
    juce::StringArray findings;

    for (auto& line : juce::StringArray::fromLines (log))
        if (line.startsWith ("zenvar|"))
            findings.add (line.fromFirstOccurrenceOf ("zenvar|", false, false));

    return findings;
}
} // namespace

juce::String getFormatName (PluginFormat format)
{
    return format == PluginFormat::vst3 ? "VST3" : "LV2";
}

juce::String ArdourSession::getTrackName (int track)
{
    // Track 3 gives "Band 3".
    return trackNamePrefix + " " + juce::String (track);
}

ArdourSession::ArdourSession (const juce::File& workFolderToUse, PluginFormat formatToUse)
    : workFolder (workFolderToUse)
    , format (formatToUse)
    , home (workFolder.getChildFile ("home"))
    , pluginFolder (workFolder.getChildFile ("plugins"))
    , exportFolder (workFolder.getChildFile ("exports"))
{
    // The session folder itself is left for the "create" step; only its parent is made here. A
    // later failing folder overwrites the message of an earlier one.
    for (auto folder : { home, pluginFolder, exportFolder, getSessionFolder().getParentDirectory() })
        if (! folder.createDirectory())
            setupError = "cannot create " + folder.getFullPathName();

    // Each stage runs only while the ones before it succeeded.
    if (setupError.isEmpty())
        setupError = installBundle();

    if (setupError.isEmpty())
        setupError = installExportPreset();

    // LV2 skips the scanner; only the VST3 plug-in cache needs filling.
    if (setupError.isEmpty() && format == PluginFormat::vst3)
        setupError = scanVst3Bundle();
}

juce::File ArdourSession::getSessionFolder() const
{
    return workFolder.getChildFile ("session").getChildFile (sessionName);
}

juce::File ArdourSession::getSessionFile() const
{
    return getSessionFolder().getChildFile (sessionName + ".ardour");
}

juce::File ArdourSession::getAudioFilesFolder() const
{
    // Ardour names the interchange folder after the session folder.
    return getSessionFolder().getChildFile ("interchange").getChildFile (getSessionFolder().getFileName()).getChildFile ("audiofiles");
}

ArdourSession::StepResult ArdourSession::runSessionStep (const juce::String& step, const juce::StringPairArray& arguments)
{
    // Runs on the real session folder, so the step's changes persist; exports use copies instead.
    return runStep (getSessionFolder(), step, arguments);
}

juce::File ArdourSession::exportTrack (int track, const juce::String& exportName, juce::String& failure)
{
    const auto exported = exportFolder.getChildFile (exportName + ".wav");

    for (int attempt = 1; attempt <= exportAttempts; ++attempt)
    {
        // A copy keeps the session untouched by a process that aborts; the folder keeps its name,
        // which Ardour's interchange folder depends on.
        const auto copy = workFolder.getChildFile ("export-run-" + juce::String (++exportRuns)).getChildFile (sessionName);
        // Deleted before each attempt, so the file's existence afterwards proves this attempt
        // wrote it.
        exported.deleteFile();

        // exportRuns counts across all exports, so every attempt gets its own export-run-N folder
        // and never meets a crashed run's leftovers; the copies are not removed.
        if (! copy.createDirectory() || ! getSessionFolder().copyDirectoryTo (copy))
        {
            failure = "cannot copy the session to " + copy.getFullPathName();
            return {};
        }

        juce::StringPairArray arguments;
        arguments.set ("ZENVAR_TRACK", juce::String (track));
        arguments.set ("ZENVAR_EXPORT_DIR", exportFolder.getFullPathName());
        arguments.set ("ZENVAR_EXPORT_NAME", exportName);
        arguments.set ("ZENVAR_EXPORT_PRESET", exportPresetId);
        const auto result = runStep (copy, "export-track", arguments);

        // The exit status is not checked here: an attempt that reported done and left the file
        // counts even if the process crashed afterwards.
        if (result.completed && exported.existsAsFile())
            return exported;

        // Reports of failed attempts stay in failure even when a later attempt succeeds, so
        // success is judged by the returned file.
        failure << "export of track " << track << ", attempt " << attempt << ": exit status " << result.exitStatus
                << ", log ends:\n"
                << result.log.getLastCharacters (1500) << "\n";
    }

    return {};
}

ArdourSession::StepResult ArdourSession::runStep (const juce::File& sessionFolder, const juce::String& step, const juce::StringPairArray& arguments)
{
    auto environment = getEnvironment();
    environment.set ("ZENVAR_STEP", step);
    environment.set ("ZENVAR_SESSION_DIR", sessionFolder.getFullPathName());
    environment.set ("ZENVAR_SESSION_NAME", sessionName);
    // Added after the fixed variables, so an argument with the same key replaces them.
    environment.addArray (arguments);

    // The log sits beside the session folder; running the same step again on that folder
    // overwrites it, while each export copy keeps its own.
    const auto logFile = sessionFolder.getParentDirectory().getChildFile (step + ".log");
    // env -i starts from an empty environment, so only the variables listed here reach Ardour.
    juce::String commandLine ("env -i");

    for (auto& key : environment.getAllKeys())
        commandLine << " " << quoted (key + "=" + environment[key]);

    // timeout sends TERM at stepTimeoutSeconds and KILL 10 s later; stdout and stderr both go to
    // the log.
    commandLine << " timeout -k 10 " << stepTimeoutSeconds << " " << quoted (ZENVAR_ARDOUR_LUA)
                << " " << quoted (ZENVAR_ARDOUR_STEP_SCRIPT) << " > " << quoted (logFile.getFullPathName()) << " 2>&1";

    StepResult result;
    result.exitStatus = runShell (commandLine, stepTimeoutSeconds);
    result.log = logFile.loadFileAsString();
    result.findings = findingsIn (result.log);
    // completed rests only on the "done" line; callers of runSessionStep must check exitStatus
    // themselves.
    result.completed = result.findings.contains ("done");
    return result;
}

juce::StringPairArray ArdourSession::getEnvironment() const
{
    // A clean environment: Ardour's configuration, cache and plug-in paths all point inside the
    // work folder, whatever the calling environment holds.
    juce::StringPairArray environment;
    environment.set ("PATH", "/usr/bin:/bin");
    environment.set ("LANG", "C.UTF-8");
    environment.set ("HOME", home.getFullPathName());
    environment.set ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName());
    environment.set ("XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName());
    environment.set ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName());
    // Only the path variable for the chosen format is set, naming a folder that holds just the
    // built bundle.
    environment.set (format == PluginFormat::vst3 ? "VST3_PATH" : "LV2_PATH", pluginFolder.getFullPathName());
    environment.set ("ZENVAR_PLUGIN_TYPE", getFormatName (format));
    environment.set ("ZENVAR_PLUGIN_ID", getPluginId (format));
    environment.set ("ZENVAR_TRACK_NAME", trackNamePrefix);
    return environment;
}

juce::String ArdourSession::installBundle()
{
    const auto bundle = getBuiltBundle (format);
    const auto installed = pluginFolder.getChildFile (bundle.getFileName());

    // Fails when the built bundle is not a folder or cannot be copied into a freshly created one.
    if (! bundle.isDirectory() || ! installed.createDirectory() || ! bundle.copyDirectoryTo (installed))
        return "cannot copy " + bundle.getFullPathName() + " to " + installed.getFullPathName();

    return {};
}

juce::String ArdourSession::scanVst3Bundle()
{
    // ardour7-lua only reads Ardour's plug-in cache; the scanner writes it. A cache entry counts only
    // while it is newer, in whole seconds, than the module, so the copied module is dated back first.
    const auto bundle = pluginFolder.getChildFile (getBuiltBundle (format).getFileName());
    // The module's place inside the copy is its path relative to the original bundle.
    const auto module = bundle.getChildFile (zenvar::test::getBuiltBundleBinary().getRelativePathFrom (zenvar::test::getBuiltBundle()));

    // An hour back keeps the module older than the cache entry the scanner is about to write, even
    // in whole seconds.
    if (! module.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)))
        return "cannot date back " + module.getFullPathName();

    const auto environment = getEnvironment();
    juce::String commandLine ("env -i");

    for (auto& key : environment.getAllKeys())
        commandLine << " " << quoted (key + "=" + environment[key]);

    const auto logFile = workFolder.getChildFile ("vst3-scan.log");
    // LD_LIBRARY_PATH is given only to the scanner, which runs under timeout 120 without a kill
    // grace.
    commandLine << " LD_LIBRARY_PATH=" << quoted (ZENVAR_ARDOUR_LIBRARY_DIR) << " timeout 120 "
                << quoted (ZENVAR_ARDOUR_VST3_SCANNER) << " " << quoted (bundle.getFullPathName())
                << " > " << quoted (logFile.getFullPathName()) << " 2>&1";

    // Any nonzero status fails setup, including -1 for a scanner that could not start or overran;
    // the scanner's log is attached.
    if (const auto status = runShell (commandLine, 120); status != 0)
        return "the VST3 scanner ended with status " + juce::String (status) + ":\n" + logFile.loadFileAsString();

    return {};
}

juce::String ArdourSession::installExportPreset()
{
    // The export files are taken from the folder holding the step script.
    const auto exportFiles = juce::File (ZENVAR_ARDOUR_STEP_SCRIPT).getParentDirectory();
    // Inside the private HOME's Ardour configuration, where exports look up exportPresetId.
    const auto target = home.getChildFile (".config/ardour7/export");

    if (! target.createDirectory())
        return "cannot create " + target.getFullPathName();

    for (auto name : { "zenvar-float-wav.format", "zenvar-float-wav.preset" })
        if (! exportFiles.getChildFile (name).copyFileTo (target.getChildFile (name)))
            return "cannot copy the export file " + juce::String (name);

    return {};
}

} // namespace zenvar::test
