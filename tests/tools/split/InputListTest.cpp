// The files a run splits: files as given, folders as the audio files inside them in name order,
// without hidden files and the band files an earlier split left there.

#include "tools/split/InputList.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

using namespace zenvar::split;
using zenvar::test::ScratchFolder;

namespace
{
// Lists the entries' file names in order and prefixes "refused " to entries that carry a refusal,
// so a single string shows both the order and the refusals.
juce::StringArray namesOf (const InputList& list)
{
    juce::StringArray names;

    for (const auto& entry : list.getEntries())
        names.add (entry.refusal.isEmpty() ? entry.file.getFileName() : "refused " + entry.file.getFileName());

    return names;
}
} // namespace

TEST (ZenvarSplitInputList, AFolderGivesItsAudioFilesInNameOrderWithoutBandFilesAndHiddenFiles)
{
    ScratchFolder scratch;
    const auto stems = scratch.folder.getChildFile ("stems");
    stems.createDirectory();

    // Every file holds 10 bytes. Kept: band1.wav (nothing before ".band"), vocals.band5.wav (band
    // numbers above 4 are not band files), and the other audio extensions in any letter case.
    // Dropped: text and image files, the hidden file, band1 and band4 files, and the .part file.
    for (const auto* name : { "vocals.wav", "bass.FLAC", "drums.aiff", "keys.aif", "pad.aifc", "fx.wave", "room.bwf",
                              "notes.txt", "cover.png", ".hidden.wav", "bass.band1.FLAC", "vocals.band4.wav",
                              "vocals.band5.wav", "x.band1.wav.part", "band1.wav" })
        stems.getChildFile (name).replaceWithText ("0123456789");

    // The nested folder's WAV does not appear in the expected list, so subfolders are not
    // searched.
    stems.getChildFile ("nested").createDirectory();
    stems.getChildFile ("nested/inner.wav").replaceWithText ("x");

    // The relative name "stems" is resolved against the scratch folder given as the base.
    const auto list = InputList::collect ({ "stems" }, scratch.folder);

    EXPECT_TRUE (list.isBatch());
    EXPECT_EQ (namesOf (list).joinIntoString (" "), "band1.wav bass.FLAC drums.aiff fx.wave keys.aif pad.aifc room.bwf vocals.band5.wav vocals.wav");
    // Only the nine kept files count: 9 × 10 = 90 bytes.
    EXPECT_EQ (list.getTotalBytes(), 9 * 10);
}

TEST (ZenvarSplitInputList, FilesStayAsGivenAndAnEmptyFolderIsRefused)
{
    ScratchFolder scratch;
    scratch.folder.getChildFile ("empty").createDirectory();
    scratch.folder.getChildFile ("song.band2.wav").replaceWithText ("abc");

    // A single file named like a band file is kept when given directly, and one file alone is not
    // a batch.
    const auto single = InputList::collect ({ "song.band2.wav" }, scratch.folder);
    EXPECT_FALSE (single.isBatch());
    EXPECT_EQ (namesOf (single).joinIntoString (" "), "song.band2.wav");

    const auto several = InputList::collect ({ "missing.wav", "empty", "song.band2.wav" }, scratch.folder);
    EXPECT_TRUE (several.isBatch());
    // A missing file is listed without a refusal, while an empty folder is refused in its place.
    // The three arguments together make a batch.
    EXPECT_EQ (namesOf (several).joinIntoString (" "), "missing.wav refused empty song.band2.wav");
    EXPECT_TRUE (several.getEntries()[1].refusal.contains ("holds no WAV, AIFF or FLAC file")) << several.getEntries()[1].refusal;
}
