/*
 * Keeps the tally of a run that splits several inputs and stops two inputs from writing the same
 * band file. add() counts each exit status and keeps the worst by rankExitStatus, and describe()
 * turns the counts into the closing line. claimBandFiles registers band file paths, keyed by full
 * path name, before a split writes them, and releaseBandFiles drops them so a later input may use
 * those names.
 */
#include "tools/split/BatchRecord.h"

#include "tools/split/Failure.h"

namespace zenvar::split
{

void BatchRecord::add (int exitStatus)
{
    ++numRecorded;
    ++countsByExitStatus[exitStatus];

    // Strictly greater, so a tie keeps the earlier status: after checkFailed (rank 2) then
    // damagedInput (rank 1), checkFailed stays the worst.
    if (rankExitStatus (exitStatus) > rankExitStatus (worstExitStatus))
        worstExitStatus = exitStatus;
}

void BatchRecord::claimBandFiles (const juce::File& input, const juce::Array<juce::File>& bandFiles)
{
    // Every path is checked before any is claimed, so a throw leaves writtenFor as it was.
    for (const auto& bandFile : bandFiles)
    {
        const auto found = writtenFor.find (bandFile.getFullPathName());

        if (found != writtenFor.end())
            throw Failure ("the band file " + bandFile.getFullPathName() + " of " + input.getFullPathName()
                           + " would replace the one written for " + found->second.getFullPathName()
                           + " earlier in this run; split it with another --out folder");
    }

    for (const auto& bandFile : bandFiles)
        writtenFor[bandFile.getFullPathName()] = input;
}

void BatchRecord::releaseBandFiles (const juce::Array<juce::File>& bandFiles)
{
    for (const auto& bandFile : bandFiles)
        writtenFor.erase (bandFile.getFullPathName());
}

int BatchRecord::getWorstExitStatus() const noexcept
{
    return worstExitStatus;
}

int BatchRecord::rankExitStatus (int exitStatus) noexcept
{
    switch (exitStatus)
    {
        case 0:                      return 0;
        case Failure::damagedInput:  return 1;
        case Failure::checkFailed:   return 2;
        case Failure::failed:        return 3;
        case Failure::badArguments:  return 4;
        // Any status not listed ranks above all the others, so it becomes the worst.
        default:                     return 5;
    }
}

juce::String BatchRecord::describe() const
{
    const auto count = [this] (std::initializer_list<int> statuses)
    {
        auto total = 0;

        for (const auto status : statuses)
            if (const auto found = countsByExitStatus.find (status); found != countsByExitStatus.end())
                total += found->second;

        return total;
    };

    auto line = juce::String (numRecorded) + (numRecorded == 1 ? " file: " : " files: ") + juce::String (count ({ 0 })) + " split";

    if (const auto damaged = count ({ Failure::damagedInput }); damaged > 0)
        line << ", " << damaged << " damaged (split as far as " << (damaged == 1 ? "it goes" : "they go") << ")";

    if (const auto checkFailed = count ({ Failure::checkFailed }); checkFailed > 0)
        line << ", " << checkFailed << " failed --check (band files kept)";

    // Only the listed statuses are counted, so an unlisted status counts in numRecorded but in
    // none of the parts.
    line << ", " << count ({ Failure::failed, Failure::badArguments }) << " refused (nothing written)";
    return line;
}

} // namespace zenvar::split
