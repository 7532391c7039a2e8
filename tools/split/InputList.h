#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace zenvar::split
{

/** The files one run of zenvar-split splits, in order, from its INPUT arguments: a file as it is
    given (whatever its name; opening it tells whether it can be split), a folder as the audio files
    directly inside it, sorted by name. From a folder it takes names ending in .wav, .wave, .bwf,
    .aif, .aiff, .aifc or .flac, and leaves out hidden files and band files (NAME.band1.EXT to
    NAME.band4.EXT), which an earlier split wrote there. A folder without any such file becomes an
    entry that is refused with a message. [main thread] */
class InputList
{
public:
    struct Entry
    {
        juce::File file;
        juce::String refusal;         // why the entry cannot be split before it is opened; empty if it may be
        juce::int64 sizeInBytes = 0; // weighs the entry in the progress of the whole run
    };

    /** Collects the entries for `paths`, each relative to `workingDirectory` unless absolute. */
    static InputList collect (const juce::StringArray& paths, const juce::File& workingDirectory);

    /** True when the run splits more than one file, or may: several INPUTs or a folder. Such a
        run goes on past a file that fails and ends with a summary. */
    bool isBatch() const noexcept { return batch; }

    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    /** The size of every entry together, in bytes. */
    juce::int64 getTotalBytes() const noexcept;

    /** True for a name a folder's listing leaves out as band file: NAME.bandN.EXT, N from 1 to 4. */
    static bool isBandFileName (const juce::String& fileName);

private:
    void addFolder (const juce::File& folder);

    std::vector<Entry> entries;
    bool batch = false;
};

} // namespace zenvar::split
