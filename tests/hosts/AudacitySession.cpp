#include "hosts/AudacitySession.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zenvar::test
{
namespace
{
constexpr int pipeTimeoutSeconds = 120;
constexpr int scanTimeoutSeconds = 300;
const juce::String finishedMarker ("BatchCommand finished:");

juce::File getPipe (const char* direction)
{
    return juce::File ("/tmp/audacity_script_pipe." + juce::String (direction) + "." + juce::String ((int) getuid()));
}

juce::String quoted (const juce::String& text)
{
    return "'" + text.replace ("'", "'\\''") + "'";
}

/** The file's modification time as Audacity compares it, in UTC (Audacity runs with TZ=UTC). */
juce::String getModificationTimeAsAudacityWritesIt (const juce::File& file)
{
    struct stat status {};

    if (stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return {};

    std::tm utc {};
    gmtime_r (&status.st_mtime, &utc);
    char text[32];
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &utc);
    return text;
}

juce::uint32 getDeadline (int timeoutSeconds)
{
    return juce::Time::getMillisecondCounter() + (juce::uint32) timeoutSeconds * 1000;
}

bool isBefore (juce::uint32 deadline)
{
    return (juce::int32) (deadline - juce::Time::getMillisecondCounter()) > 0;
}
} // namespace

AudacitySession::AudacitySession (const juce::File& workFolderToUse)
    : workFolder (workFolderToUse)
    , home (workFolder.getChildFile ("home"))
    , unsavedProjects (workFolder.getChildFile ("unsaved-projects"))
    , logFile (workFolder.getChildFile ("audacity.log"))
{
    for (auto folder : { home.getChildFile (".audacity-data"), home.getChildFile (".lv2"), unsavedProjects })
        if (! folder.createDirectory())
            setupError = "cannot create " + folder.getFullPathName();

    if (setupError.isEmpty())
        setupError = installBundle();
}

AudacitySession::~AudacitySession()
{
    stop();
}

juce::String AudacitySession::writeConfiguration (bool withScripting)
{
    const juce::File scriptModule (ZENVAR_AUDACITY_SCRIPT_MODULE);
    const auto version = juce::StringArray::fromTokens (ZENVAR_AUDACITY_VERSION, ".", "");

    if (! scriptModule.existsAsFile() || version.size() != 3)
        return "Audacity's scripting module or version is unknown: " + scriptModule.getFullPathName() + ", " ZENVAR_AUDACITY_VERSION;

    // - [Version]: Audacity drops the welcome screen setting of a configuration written before
    //   3.2, which is what one without a version looks like; the welcome screen is modal.
    // - [Module*]: Audacity loads a module only when its configuration names the file, enabled,
    //   with the date it had when it was enabled.
    // - [Directories]: unsaved projects go to the work folder, so that no earlier run's project
    //   brings up the modal recovery dialog.
    // - [FileFormats...]: WAV exports hold 32-bit float samples (libsndfile's subtype 6), as the
    //   plug-in computes them.
    juce::String configuration;
    configuration << "[GUI]\nShowSplashScreen=0\n"
                  << "[Version]\nMajor=" << version[0] << "\nMinor=" << version[1] << "\nMicro=" << version[2] << "\n"
                  << "[Directories]\nTempDir=" << unsavedProjects.getFullPathName() << "\n"
                  << "[Module]\nmod-script-pipe=" << (withScripting ? 1 : 0) << "\n"
                  << "[ModulePath]\nmod-script-pipe=" << scriptModule.getFullPathName() << "\n"
                  << "[ModuleDateTime]\nmod-script-pipe=" << getModificationTimeAsAudacityWritesIt (scriptModule) << "\n"
                  << "[FileFormats/ExportFormat_SF1_Type]\nWAV_10000=6\n";

    const auto file = home.getChildFile (".audacity-data/audacity.cfg");
    return file.replaceWithText (configuration) ? juce::String() : "cannot write " + file.getFullPathName();
}

juce::String AudacitySession::installBundle()
{
    const juce::File bundle (ZENVAR_LV2_BUNDLE_PATH);
    const auto installed = home.getChildFile (".lv2").getChildFile (bundle.getFileName());

    if (! bundle.isDirectory() || ! installed.createDirectory() || ! bundle.copyDirectoryTo (installed))
        return "cannot copy " + bundle.getFullPathName() + " to " + installed.getFullPathName();

    return {};
}

juce::String AudacitySession::start()
{
    if (setupError.isNotEmpty())
        return setupError;

    // Audacity scans new plug-ins in a second process that loads the same modules: with scripting
    // on, that process takes the pipe's path over and leaves the first with a pipe nobody can
    // reach. So Audacity first runs once to scan, as at a user's first start, and is started again
    // with scripting on once the registry is written.
    if (auto error = launch (false); error.isNotEmpty())
        return error;

    const auto scanDeadline = getDeadline (scanTimeoutSeconds);

    while (! isScanFinished() && isBefore (scanDeadline) && isRunning())
        juce::Thread::sleep (250);

    const auto scanned = isScanFinished();
    stop();

    if (! scanned)
        return "Audacity's plug-in scan did not finish with Zenvar registered within " + juce::String (scanTimeoutSeconds)
             + " s; Audacity printed:\n" + getLog().getLastCharacters (2000);

    if (auto error = launch (true); error.isNotEmpty())
        return error;

    // A command that comes before Audacity's project window is up goes unanswered.
    const auto windowDeadline = getDeadline (pipeTimeoutSeconds);

    while (! isProjectWindowShown() && isBefore (windowDeadline) && isRunning())
        juce::Thread::sleep (250);

    if (! isProjectWindowShown())
        return "Audacity showed no project window within " + juce::String (pipeTimeoutSeconds) + " s; open windows: " + describeWindows();

    if (auto error = openPipe(); error.isNotEmpty())
        return error;

    const auto reply = runCommand ("GetInfo: Type=Tracks");
    return reply.finished ? juce::String() : "Audacity did not answer its first command: " + reply.text;
}

juce::String AudacitySession::launch (bool withScripting)
{
    if (auto error = writeConfiguration (withScripting); error.isNotEmpty())
        return error;

    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

    if (display.isEmpty())
        return "Audacity needs an X display (DISPLAY is not set)";

    // A run that was stopped leaves its unsaved project behind, which the next would offer to
    // recover in a modal dialog.
    if (! unsavedProjects.deleteRecursively() || ! unsavedProjects.createDirectory())
        return "cannot empty " + unsavedProjects.getFullPathName();

    // Audacity makes the pipe anew; one left over by another run must not be taken for it.
    getPipe ("to").deleteFile();
    getPipe ("from").deleteFile();

    juce::String commandLine ("exec env -i PATH=/usr/bin:/bin LANG=C.UTF-8 TZ=UTC");
    commandLine << " HOME=" << quoted (home.getFullPathName()) << " DISPLAY=" << quoted (display);

    if (const auto authority = juce::SystemStats::getEnvironmentVariable ("XAUTHORITY", {}); authority.isNotEmpty())
        commandLine << " XAUTHORITY=" << quoted (authority);

    commandLine << " " << quoted (ZENVAR_AUDACITY) << " >> " << quoted (logFile.getFullPathName()) << " 2>&1";

    // A process group of its own: Audacity's scanning process is stopped with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup (&attributes, 0);
    const char* arguments[] { "/bin/sh", "-c", commandLine.toRawUTF8(), nullptr };
    const auto spawned = posix_spawn (&process, "/bin/sh", nullptr, &attributes, const_cast<char**> (arguments), environ);
    posix_spawnattr_destroy (&attributes);

    if (spawned != 0)
    {
        process = -1;
        return "cannot start " ZENVAR_AUDACITY;
    }

    processGroup = process;
    return {};
}

juce::String AudacitySession::openPipe()
{
    const auto deadline = getDeadline (pipeTimeoutSeconds);

    // Our reading end first: Audacity opens its writing end only when a reader is there.
    while (fromAudacity < 0 && isBefore (deadline) && isRunning())
    {
        fromAudacity = open (getPipe ("from").getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK);

        if (fromAudacity < 0)
            juce::Thread::sleep (100);
    }

    // Opening the writing end fails (ENXIO) until Audacity's reader is there.
    while (fromAudacity >= 0 && toAudacity < 0 && isBefore (deadline) && isRunning())
    {
        toAudacity = open (getPipe ("to").getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

        if (toAudacity < 0)
            juce::Thread::sleep (100);
    }

    if (toAudacity >= 0)
        return {};

    return "Audacity's scripting pipe did not open within " + juce::String (pipeTimeoutSeconds) + " s"
         + (isRunning() ? juce::String() : " (Audacity exited)") + "; Audacity printed:\n" + getLog().getLastCharacters (2000);
}

AudacitySession::Reply AudacitySession::runCommand (const juce::String& command, int timeoutSeconds)
{
    Reply reply;
    const auto deadline = getDeadline (timeoutSeconds);
    const auto line = command + "\n";
    auto written = 0;

    while (written < (int) line.getNumBytesAsUTF8() && isBefore (deadline))
    {
        const auto result = write (toAudacity, line.toRawUTF8() + written, line.getNumBytesAsUTF8() - (size_t) written);

        if (result > 0)
            written += (int) result;
        else if (result < 0 && errno != EAGAIN)
            break;
        else
            juce::Thread::sleep (50);
    }

    juce::MemoryBlock received;

    // Every answer ends with Audacity's "BatchCommand finished: ..." line and an empty line.
    while (isBefore (deadline) && isRunning())
    {
        pollfd readable { fromAudacity, POLLIN, 0 };
        char buffer[4096];

        if (poll (&readable, 1, 200) > 0 && (readable.revents & POLLIN) != 0)
        {
            if (const auto count = read (fromAudacity, buffer, sizeof (buffer)); count > 0)
                received.append (buffer, (size_t) count);
        }
        else
        {
            juce::Thread::sleep (50);
        }

        reply.text = received.toString();

        if (reply.text.contains (finishedMarker) && reply.text.endsWith ("\n\n"))
        {
            reply.finished = reply.text.contains (finishedMarker + " OK");
            return reply;
        }
    }

    reply.text = "no answer to \"" + command + "\" within " + juce::String (timeoutSeconds) + " s"
               + (isRunning() ? juce::String() : " (Audacity exited)") + "; open windows: " + describeWindows()
               + "; received: " + reply.text + "; Audacity printed:\n" + getLog().getLastCharacters (2000);
    return reply;
}

juce::StringPairArray AudacitySession::getRegistryEntry (const juce::String& pluginPath) const
{
    // A wxWidgets configuration file: one [section] per plug-in, its fields as key=value lines.
    juce::StringArray lines;
    home.getChildFile (".audacity-data/pluginregistry.cfg").readLines (lines);
    juce::StringPairArray section;

    for (int index = 0; index <= lines.size(); ++index)
    {
        if (index == lines.size() || lines[index].startsWith ("["))
        {
            if (section["Path"] == pluginPath)
                return section;

            section.clear();
        }
        else if (lines[index].contains ("="))
        {
            section.set (lines[index].upToFirstOccurrenceOf ("=", false, false), lines[index].fromFirstOccurrenceOf ("=", false, false));
        }
    }

    return {};
}

juce::String AudacitySession::describeWindows() const
{
    if (process <= 0)
        return "none";

    juce::ChildProcess xdotool;

    if (! xdotool.start (juce::StringArray { "xdotool", "search", "--onlyvisible", "--pid", juce::String ((int) process), "--name", ".", "getwindowname", "%@" }))
        return "(xdotool did not start)";

    const auto names = xdotool.readAllProcessOutput();
    return names.isEmpty() ? "none" : "\"" + juce::StringArray::fromLines (names.trim()).joinIntoString ("\", \"") + "\"";
}

juce::String AudacitySession::getLog() const
{
    return logFile.loadFileAsString();
}

bool AudacitySession::isScanFinished()
{
    // The scan is over once Zenvar is registered and Audacity shows its project window.
    return ! getRegistryEntry (ZENVAR_LV2_URI).getAllKeys().isEmpty() && isProjectWindowShown();
}

bool AudacitySession::isProjectWindowShown()
{
    // The scanning process has exited by then, and the only window is the project's.
    return getNumProcessesInGroup() == 1 && describeWindows() == "\"Audacity\"";
}

int AudacitySession::getNumProcessesInGroup() const
{
    if (processGroup <= 0)
        return 0;

    auto count = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        if (const auto pid = entry.getFile().getFileName().getIntValue(); pid > 0 && getpgid (pid) == processGroup)
            ++count;

    return count;
}

bool AudacitySession::isRunning()
{
    if (process <= 0)
        return false;

    int status = 0;

    if (waitpid (process, &status, WNOHANG) == process)
        process = -1;

    return process > 0;
}

void AudacitySession::stop()
{
    for (auto* descriptor : { &toAudacity, &fromAudacity })
        if (*descriptor >= 0)
            close (std::exchange (*descriptor, -1));

    if (processGroup <= 0)
        return;

    kill (-processGroup, SIGTERM);

    for (int attempt = 0; attempt < 50 && isRunning(); ++attempt)
        juce::Thread::sleep (100);

    // Whatever is left of the group, Audacity's scanning process included.
    kill (-processGroup, SIGKILL);

    if (process > 0)
        waitpid (process, nullptr, 0);

    process = processGroup = -1;
}

} // namespace zenvar::test
