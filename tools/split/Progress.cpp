/*
 * Keeps one bar's state behind a mutex. startFile and setFileLength describe the current file,
 * update and showFilesDone turn that into a fraction of the whole run, and draw prints it over the
 * same terminal line. finish erases the line and tells Interruption it is gone, so each line
 * printed between updates must be preceded by a call to finish.
 */
#include "tools/split/Progress.h"

#include "tools/split/Interruption.h"

#if JUCE_WINDOWS
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace zenvar::split
{

namespace
{
/** Runs shorter than this never show a bar. */
constexpr double quietMilliseconds = 300.0;
constexpr double redrawMilliseconds = 100.0;
constexpr int barWidth = 40;

bool refersToTerminal (std::FILE* stream)
{
   #if JUCE_WINDOWS
    return stream != nullptr && _isatty (_fileno (stream)) != 0;
   #else
    return stream != nullptr && isatty (fileno (stream)) != 0;
   #endif
}
} // namespace

Progress::Progress (int files, juce::int64 bytes, std::FILE* output)
    : numFiles (files)
    , totalBytes (bytes)
    , stream (output)
    , isTerminal (refersToTerminal (output))
    , startMs (juce::Time::getMillisecondCounterHiRes())
{
}

Progress::~Progress()
{
    finish();
}

void Progress::startFile (int index, juce::int64 bytesBefore, juce::int64 bytes)
{
    const std::scoped_lock locked (lock);
    fileIndex = index;
    bytesBeforeFile = bytesBefore;
    fileBytes = bytes;
    fileSamples = 0;
}

void Progress::setFileLength (juce::int64 totalSamples, double rate)
{
    const std::scoped_lock locked (lock);
    fileSamples = totalSamples;
    // A rate of zero or less becomes 1.0 so that describeDetail never divides by it.
    sampleRate = rate > 0.0 ? rate : 1.0;
}

void Progress::update (juce::int64 samplesDone)
{
    const std::scoped_lock locked (lock);

    // Until setFileLength gives a length, the fraction is unknown, so nothing is drawn.
    if (fileSamples > 0)
        draw (getFraction (samplesDone), describeDetail (samplesDone));
}

void Progress::showFilesDone (int filesDone, juce::int64 bytesDone)
{
    const std::scoped_lock locked (lock);
    // Without sizes, files count equally, e.g. 3 of 4 files gives 0.75.
    const auto fraction = totalBytes > 0 ? (double) bytesDone / (double) totalBytes : (double) filesDone / (double) numFiles;
    draw (fraction, juce::String (filesDone) + " of " + juce::String (numFiles) + " files");
}

// Called only with the lock already held by update or showFilesDone, so it does not lock again.
void Progress::draw (double fraction, const juce::String& detail)
{
    if (! isTerminal)
        return;

    const auto now = juce::Time::getMillisecondCounterHiRes();

    // Stays silent during the first 0.3 s of the run, and otherwise redraws at most once every 0.1
    // s.
    if (now - startMs < quietMilliseconds || now - lastDrawMs < redrawMilliseconds)
        return;

    lastDrawMs = now;
    drawn = true;
    Interruption::setProgressLineShown (true);
    std::fprintf (stream, "\r%s", renderBar (fraction, detail, barWidth).toRawUTF8());
    std::fflush (stream);
}

void Progress::finish()
{
    const std::scoped_lock locked (lock);

    if (! drawn)
        return;

    // Back to the start of the line and clear it, so the summary starts on a clean line.
    std::fprintf (stream, "\r\033[K");
    std::fflush (stream);
    drawn = false;
    // Resetting the redraw time lets the next update draw at once instead of waiting out the
    // throttle.
    lastDrawMs = 0.0;
    Interruption::setProgressLineShown (false);
}

double Progress::getFraction (juce::int64 samplesDone) const
{
    // Example: two files of 100 and 200 bytes (total 300), now in the second one and half done:
    // (100 + 0.5 × 200) / 300 ≈ 0.67.
    const auto ofFile = fileSamples > 0 ? (double) samplesDone / (double) fileSamples : 1.0;

    // Files weigh by their size, which is what reading and writing them costs.
    if (numFiles <= 1 || totalBytes <= 0)
        return numFiles <= 1 ? ofFile : ((double) fileIndex + ofFile) / (double) numFiles;

    return ((double) bytesBeforeFile + ofFile * (double) fileBytes) / (double) totalBytes;
}

juce::String Progress::describeDetail (juce::int64 samplesDone) const
{
    const auto seconds = juce::String ((double) samplesDone / sampleRate, 1) + " s of " + juce::String ((double) fileSamples / sampleRate, 1) + " s";

    if (numFiles <= 1)
        return seconds;

    return "file " + juce::String (fileIndex + 1) + " of " + juce::String (numFiles) + ", " + seconds;
}

juce::String Progress::renderBar (double fraction, const juce::String& detail, int width)
{
    const auto clamped = juce::jlimit (0.0, 1.0, fraction);
    // With width 40 and fraction 0.5, this gives 20 '#' and 20 '-', followed by " 50%".
    const auto filled = juce::roundToInt (clamped * width);

    return "[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", width - filled) + "] "
           + juce::String (juce::roundToInt (clamped * 100.0)).paddedLeft (' ', 3) + "%  " + detail;
}

} // namespace zenvar::split
