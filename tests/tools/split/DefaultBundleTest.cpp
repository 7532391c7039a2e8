// Where zenvar-split finds Zenvar.vst3 without --plugin: in each layout the program is shipped or
// built in, the bundle that came with it, found relative to the program alone.

#include "tools/split/DefaultBundle.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

using namespace zenvar::split;

namespace
{
// One test layout: the program's path inside the scratch folder, the folders to create as bundles,
// and the bundle that find must return.
struct Layout
{
    const char* name;
    const char* program;
    std::vector<const char*> bundles; // folders made as bundles
    const char* expected;             // the one that must be found
};

// In the third layout both places hold a bundle, so the expected result shows that the folder
// beside the program is looked at before the prefix's lib/vst3.
const Layout layouts[] = {
    { "unpacked archive", "zenvar/zenvar-split", { "zenvar/Zenvar.vst3" }, "zenvar/Zenvar.vst3" },
    { "installed into a prefix", "usr/bin/zenvar-split", { "usr/lib/vst3/Zenvar.vst3" }, "usr/lib/vst3/Zenvar.vst3" },
    { "beside wins over the prefix", "usr/bin/zenvar-split", { "usr/lib/vst3/Zenvar.vst3", "usr/bin/Zenvar.vst3" }, "usr/bin/Zenvar.vst3" },
};
} // namespace

TEST (DefaultBundleTest, FindsTheBundleShippedWithTheProgramInEachLayout)
{
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        const zenvar::test::ScratchFolder scratch;

        // Creating the Contents folder inside each bundle path also creates the bundle folder and
        // its parents, so the bundle exists as a folder and not as a file.
        for (const auto* bundle : layout.bundles)
            ASSERT_TRUE (scratch.getChildFile (bundle).getChildFile ("Contents").createDirectory());

        const auto program = scratch.getChildFile (layout.program);
        // Only the program's location matters to find, so an empty file stands in for it.
        ASSERT_TRUE (program.create());

        EXPECT_EQ (DefaultBundle::find (program), scratch.getChildFile (layout.expected).getFullPathName());
    }
}

TEST (DefaultBundleTest, AFileNamedLikeTheBundleIsNotTaken)
{
    const zenvar::test::ScratchFolder scratch;
    const auto program = scratch.getChildFile ("bin/zenvar-split");
    ASSERT_TRUE (program.create());
    ASSERT_TRUE (scratch.getChildFile ("bin/Zenvar.vst3").create());

    // A plain file named Zenvar.vst3 sits beside the program; the test only requires that find
    // does not return that file.
    EXPECT_NE (DefaultBundle::find (program), scratch.getChildFile ("bin/Zenvar.vst3").getFullPathName());
}

TEST (DefaultBundleTest, TheBuiltProgramFindsTheBundleOfItsOwnBuild)
{
    const juce::File program (ZENVAR_SPLIT_EXECUTABLE);
    // In the VST3 bundle layout the binary sits at Bundle/Contents/<arch>/binary, so its third
    // parent is the bundle folder.
    const auto expected = juce::File (ZENVAR_VST3_BINARY_PATH).getParentDirectory().getParentDirectory().getParentDirectory();

    EXPECT_EQ (DefaultBundle::find (program), expected.getFullPathName());
}

TEST (DefaultBundleTest, ThePlacesLookedAtEndWithTheFoldersHostsScan)
{
    const auto candidates = DefaultBundle::getCandidates (juce::File::getCurrentWorkingDirectory().getChildFile ("zenvar-split"));

    // At least four places must be listed, and every one of them must end in Zenvar.vst3.
    ASSERT_GE (candidates.size(), 4);
    for (const auto& candidate : candidates)
        EXPECT_EQ (candidate.getFileName(), "Zenvar.vst3") << candidate.getFullPathName();

   #if JUCE_WINDOWS
    // On Windows only the last candidate's folder name is checked, not its whole path.
    EXPECT_EQ (candidates.getLast().getParentDirectory().getFileName(), "VST3");
   #else
    EXPECT_EQ (candidates.getLast().getFullPathName(), "/usr/lib/vst3/Zenvar.vst3");
   #endif
}
