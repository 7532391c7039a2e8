#pragma once

#include <juce_core/juce_core.h>

namespace zenvar::test
{

/** A fresh folder in the temporary directory for one test, removed with its contents afterwards. */
class ScratchFolder
{
public:
    // A random name: CTest runs tests in parallel processes, which could otherwise pick the same one.
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("zenvar-split-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), ""))
    {
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File getChildFile (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

    /** Everything below the folder, hidden files included, as sorted relative paths. */
    juce::StringArray listNames() const
    {
        juce::StringArray names;

        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            names.add (entry.getRelativePathFrom (folder));

        names.sort (false);
        return names;
    }

    const juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
};

} // namespace zenvar::test
