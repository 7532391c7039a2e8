// A run of several files: the summary it ends with, the exit status that tells the worst that
// happened, and band files that two inputs would share.

#include "tools/split/BatchRecord.h"
#include "tools/split/Failure.h"

#include <gtest/gtest.h>

using namespace zenvar::split;

TEST (ZenvarSplitBatchRecord, TheWorstStatusAndTheSummaryCoverEveryFile)
{
    struct Case
    {
        std::vector<int> statuses;
        int worst;
        const char* summary;
    };

    // clang-format off
    const Case cases[] = {
        { {}, 0, "0 files: 0 split, 0 refused (nothing written)" },
        { { 0, 0 }, 0, "2 files: 2 split, 0 refused (nothing written)" },
        { { 0, 4, 0 }, 4, "3 files: 2 split, 1 damaged (split as far as it goes), 0 refused (nothing written)" },
        { { 4, 3, 4 }, 3, "3 files: 0 split, 2 damaged (split as far as they go), 1 failed --check (band files kept), 0 refused (nothing written)" },
        { { 3, 1, 0 }, 1, "3 files: 1 split, 1 failed --check (band files kept), 1 refused (nothing written)" },
        { { 1, 2, 4 }, 2, "3 files: 0 split, 1 damaged (split as far as it goes), 2 refused (nothing written)" },
        { { 2, 1 }, 2, "2 files: 0 split, 2 refused (nothing written)" },
        { { 1 }, 1, "1 file: 0 split, 1 refused (nothing written)" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.summary);
        BatchRecord record;

        for (const auto status : c.statuses)
            record.add (status);

        EXPECT_EQ (record.getWorstExitStatus(), c.worst);
        EXPECT_EQ (record.describe(), juce::String (c.summary));
        EXPECT_EQ (record.getNumRecorded(), (int) c.statuses.size());
    }
}

TEST (ZenvarSplitBatchRecord, BandFilesClaimedForAnotherInputAreNotReplaced)
{
    const juce::File folder ("/stems");
    const juce::File first ("/a/mix.wav"), second ("/b/mix.wav"), third ("/a/other.wav");
    BatchRecord record;

    // Claimed, then released (its split failed and wrote nothing): the names are free again.
    record.claimBandFiles (third, { folder.getChildFile ("mix.band1.wav") });
    record.releaseBandFiles ({ folder.getChildFile ("mix.band1.wav") });

    record.claimBandFiles (first, { folder.getChildFile ("mix.band1.wav"), folder.getChildFile ("mix.band2.wav") });
    record.claimBandFiles (third, { folder.getChildFile ("other.band1.wav") });

    try
    {
        record.claimBandFiles (second, { folder.getChildFile ("mix.band3.wav"), folder.getChildFile ("mix.band2.wav") });
        FAIL() << "a band file claimed for another input was not protected";
    }
    catch (const Failure& failure)
    {
        const juce::String message (failure.what());
        EXPECT_TRUE (message.contains ("/stems/mix.band2.wav of /b/mix.wav would replace the one written for /a/mix.wav")) << message;
        EXPECT_EQ (failure.getExitStatus(), Failure::failed);
    }

    // The refused claim took nothing, not even the free name before the taken one.
    EXPECT_NO_THROW (record.claimBandFiles (second, { folder.getChildFile ("mix.band3.wav"), folder.getChildFile ("other.band2.wav") }));
}
