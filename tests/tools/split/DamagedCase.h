#pragma once

// One damaged file as a row of a table: how it is made from a good one, and what zenvar-split must
// answer; and the run that splits it and judges the answer: exit status, message, the files left
// behind, and band files holding exactly the audio the input holds (POSIX only: the program runs
// as a child process).

#include "DamagedFiles.h"
#include "ProgramProcess.h"
#include "ScratchFolder.h"

#include "tools/split/BandFiles.h"

#include <gtest/gtest.h>

#include <optional>

#include <sys/resource.h>

namespace zenvar::test
{

//==============================================================================
using Damage = std::function<juce::MemoryBlock (const juce::MemoryBlock& good)>;

struct DamagedCase
{
    const char* what;
    const GoodFile& good;
    Damage damage;
    int exitCode;
    const char* message;
    int framesInBandFiles;                      // -1: no band file may appear
    std::optional<juce::int64> announcedFrames; // for a warning naming both lengths
};

/** Stops with exit status 1 and `message`, writing nothing. */
inline DamagedCase refused (const char* what, const GoodFile& good, Damage damage, const char* message)
{
    return { what, good, std::move (damage), 1, message, -1, {} };
}

/** Splits `frames` without a word: the header announces no more than the file holds. */
inline DamagedCase splitQuietly (const char* what, const GoodFile& good, Damage damage, int frames)
{
    return { what, good, std::move (damage), 0, "", frames, {} };
}

/** Splits the `frames` present, warns that the header announced `announced`, and exits 4. */
inline DamagedCase splitWithWarning (const char* what, const GoodFile& good, Damage damage, int frames, juce::int64 announced)
{
    return { what, good, std::move (damage), 4, "is damaged", frames, announced };
}

inline const char* const unreadable = "it is not a WAV, AIFF or FLAC file, or it is damaged";
inline const char* const noSampleData = "its header is damaged or cut short before the audio data";
inline const char* const noAudio = "holds no audio: its header announces";

//==============================================================================
inline juce::StringArray expectedListing (const juce::String& inputName, const juce::String& extension, bool withBands)
{
    juce::StringArray names { inputName };

    for (int band = 1; withBands && band <= 4; ++band)
        names.add ("input.band" + juce::String (band) + extension);

    names.sort (false);
    return names;
}

inline void checkBandFiles (const ScratchFolder& scratch, const DamagedCase& c)
{
    const std::unique_ptr<juce::AudioFormat> format (c.good.makeFormat());

    // The bound follows from the frames the input really holds, not from its header.
    const auto largestAllowed = zenvar::split::BandFiles::estimateFileBytes (*format, c.good.numChannels, c.good.bitsPerSample, c.framesInBandFiles);

    for (int band = 1; band <= 4; ++band)
    {
        const auto file = scratch.getChildFile ("input.band" + juce::String (band) + c.good.extension);
        SCOPED_TRACE (file.getFileName());
        const std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, c.framesInBandFiles);
        EXPECT_EQ ((int) reader->numChannels, c.good.numChannels);
        EXPECT_LE (file.getSize(), largestAllowed);
    }
}

/** The processor time the children this process has waited for have used so far, in seconds. */
inline double getChildrenCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_CHILDREN, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + 1.0e-6 * (double) t.tv_usec; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

/** Writes `c`'s damage of `good` to a file, splits it within `timeLimitMs` and judges the outcome
    against the row. Returns the processor time the run took, in seconds; nothing when it had to
    be stopped at the time limit. */
inline std::optional<double> splitAndJudge (const DamagedCase& c, const juce::MemoryBlock& good, int timeLimitMs)
{
    ScratchFolder scratch;
    const auto input = scratch.getChildFile ("input" + juce::String (c.good.extension));
    const auto damaged = c.damage (good);

    if (! input.replaceWithData (damaged.getData(), damaged.getSize()))
    {
        ADD_FAILURE() << "cannot write " << input.getFullPathName();
        return {};
    }

    const auto cpuBefore = getChildrenCpuSeconds();
    const auto run = ProgramProcess::runSplit ({ input.getFullPathName(), "--crossovers", "200,2000,8000" }, timeLimitMs);

    if (! run.finished)
    {
        ADD_FAILURE() << run.describe();
        return {};
    }

    const auto cpuSeconds = getChildrenCpuSeconds() - cpuBefore;

    EXPECT_EQ (run.exitCode, c.exitCode) << run.describe();
    EXPECT_TRUE (run.errors.contains (c.message)) << run.describe();

    const auto wroteBands = c.framesInBandFiles >= 0;
    EXPECT_EQ (scratch.listNames(), expectedListing (input.getFileName(), c.good.extension, wroteBands)) << run.describe();

    if (c.announcedFrames.has_value())
    {
        // The warning names both lengths, and the summary the true one.
        EXPECT_TRUE (run.errors.startsWith ("zenvar-split: warning: ")) << run.describe();
        EXPECT_TRUE (run.errors.contains ("(" + juce::String (*c.announcedFrames) + " samples), but the file holds")) << run.describe();
        EXPECT_TRUE (run.errors.contains ("(" + juce::String (c.framesInBandFiles) + " samples)")) << run.describe();
        EXPECT_TRUE (run.output.contains (juce::String (c.framesInBandFiles / c.good.sampleRate, 2) + " s of")) << run.describe();
    }
    else if (c.exitCode != 0)
    {
        EXPECT_TRUE (run.errors.startsWith ("zenvar-split: ")) << run.describe();
    }
    else
    {
        EXPECT_TRUE (run.errors.isEmpty()) << run.describe();
    }

    if (wroteBands)
        checkBandFiles (scratch, c);

    return cpuSeconds;
}

} // namespace zenvar::test
