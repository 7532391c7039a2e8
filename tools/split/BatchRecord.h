#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <map>

namespace zenvar::split
{

/** What became of each input of a run that splits several files: the summary printed at its end,
    the exit status that tells the worst that happened, and the band files already written, so that
    no input's band files replace another's. [one thread at a time] */
class BatchRecord
{
public:
    /** Records that splitting one input ended with `exitStatus` (a Failure::ExitStatus or 0). */
    void add (int exitStatus);

    /** Records that `bandFiles` are being written for `input`. Throws Failure (exit status 1),
        claiming nothing, naming the earlier input when one of them belongs to another input of
        this run: splitting `input` would replace it. */
    void claimBandFiles (const juce::File& input, const juce::Array<juce::File>& bandFiles);

    /** Gives up the claim on `bandFiles`, whose split failed and wrote nothing. */
    void releaseBandFiles (const juce::Array<juce::File>& bandFiles);

    /** The most serious exit status recorded, in the order 2, 1, 3, 4, 0 (see Failure); 0 when
        nothing was recorded. */
    int getWorstExitStatus() const noexcept;

    /** The closing line, e.g. "5 files: 2 split, 1 damaged (split as far as it goes), 1 failed
        --check (band files kept), 1 refused (nothing written)". */
    juce::String describe() const;

    int getNumRecorded() const noexcept { return numRecorded; }

    /** How serious an exit status is among those one input can end with; higher is worse. */
    static int rankExitStatus (int exitStatus) noexcept;

private:
    int numRecorded = 0;
    int worstExitStatus = 0;
    std::map<int, int> countsByExitStatus;
    std::map<juce::String, juce::File> writtenFor; // band file path -> the input it was written for
};

} // namespace zenvar::split
