#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zenvar::split
{

/** A file that appears under its name only once it is complete: it is written under a hidden
    temporary name beside its target and renamed onto the target by commit(). Dropped before
    commit(), it leaves nothing behind, so a failed or interrupted run never leaves a partial or
    corrupt file.

    The temporary name carries the target's name and the writing process's id, e.g.
    ".song.band1.wav.zenvar-split-4711.part", so that what a run killed outright (SIGKILL, a power
    cut) leaves behind can be recognised and removed by the next run writing the same target,
    while the files of a run still going on are left alone. While the temporary file exists it is
    registered with Interruption, which removes it if the process must end at once.
    [main thread] */
class OutputFile
{
public:
    /** Prepares to write `target`; its folder must exist. */
    explicit OutputFile (const juce::File& target);
    ~OutputFile();

    /** Creates the temporary file and opens it for writing; throws Failure when it cannot be
        created (the message names the target). The stream notes how far it was asked to write,
        for isWhollyWritten(); it may be used on another thread, one at a time, and must be gone
        before this object. */
    std::unique_ptr<juce::OutputStream> createStream();

    /** True when the temporary file holds everything its stream was asked to write. A stream's
        last buffered bytes are written when it is closed, where a full disk cannot report back, so
        this looks at the file itself. Close the stream first. */
    bool isWhollyWritten() const;

    /** Renames the finished temporary file onto the target, replacing an older file of that name;
        throws Failure when that fails or the file is not wholly written. Close every stream first. */
    void commit();

    const juce::File& getTarget() const noexcept { return target; }

    /** The file being written until commit(). */
    const juce::File& getTemporaryFile() const noexcept { return temporary; }

    //==============================================================================
    /** Removes the temporary files that runs which could not clean up left for `target`: those
        of processes no longer running, and those of earlier versions of zenvar-split, which
        named them ".NAME_tempXXXXXXXX.EXT". Returns how many were removed. */
    static int removeLeftoversFor (const juce::File& target);

    /** The temporary file that the process with id `processId` writes for `target`. */
    static juce::File getTemporaryFileFor (const juce::File& target, int processId);

    /** True when `a` and `b` name the same file, also through symbolic or hard links. */
    static bool refersToSameFile (const juce::File& a, const juce::File& b);

private:
    juce::File target, temporary;
    int interruptionSlot = -1;
    bool committed = false;
    juce::int64 endOfWrites = 0; // the furthest byte the stream was asked to write, plus one

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputFile)
};

} // namespace zenvar::split
