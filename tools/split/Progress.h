#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <mutex>

namespace zenvar::split
{

/** A one-line progress bar on stderr while long work is split: one file, or every file of a run
    that splits several. It draws only when stderr is a terminal and the work has already taken a
    moment, so short runs and pipes stay quiet, and it erases itself when done. Inputs split at the
    same time share one bar that counts finished files. [any thread: each call locks] */
class Progress
{
public:
    /** Follows the split of `numFiles` files of `totalBytes` together; `stream` is where the bar
        would go. */
    Progress (int numFiles, juce::int64 totalBytes, std::FILE* stream = stderr);
    ~Progress();

    /** Starts file `fileIndex` (from 0) of `fileBytes`; the files before it, done or refused,
        hold `bytesBeforeFile`. A single file's run may skip this. */
    void startFile (int fileIndex, juce::int64 bytesBeforeFile, juce::int64 fileBytes);

    /** Sets the length of the current file's split once the file is open: `totalSamples` at
        `sampleRate`. Nothing is drawn before it is known. */
    void setFileLength (juce::int64 totalSamples, double sampleRate);

    /** Reports that `samplesDone` of the current file's total are done; redraws at most ten times a
        second. */
    void update (juce::int64 samplesDone);

    /** For inputs split at the same time: `filesDone` files of `bytesDone` are finished; redraws
        as update() does. */
    void showFilesDone (int filesDone, juce::int64 bytesDone);

    /** Erases the bar, if one was drawn, so that a line can be printed; the next update() draws it
        again. */
    void finish();

    /** The bar for a fraction 0..1 of the work followed by `detail`, e.g.
        "[#####-----]  50%  4.0 s of 8.0 s". */
    static juce::String renderBar (double fraction, const juce::String& detail, int width);

private:
    void draw (double fraction, const juce::String& detail);
    double getFraction (juce::int64 samplesDone) const;
    juce::String describeDetail (juce::int64 samplesDone) const;

    std::mutex lock;
    int numFiles;
    juce::int64 totalBytes;
    std::FILE* stream;
    bool isTerminal;
    bool drawn = false;
    double startMs, lastDrawMs = 0.0;

    int fileIndex = 0;
    juce::int64 bytesBeforeFile = 0, fileBytes = 0, fileSamples = 0;
    double sampleRate = 1.0;
};

} // namespace zenvar::split
