#include "tools/split/DefaultBundle.h"

// The build's bundle relative to the folder the program is built into (set by CMake).
#ifndef ZENVAR_SPLIT_BUILT_BUNDLE_RELATIVE
 #define ZENVAR_SPLIT_BUILT_BUNDLE_RELATIVE ""
#endif

namespace zenvar::split
{

namespace
{
const juce::String bundleName ("Zenvar.vst3");

juce::Array<juce::File> getHostFolders()
{
   #if JUCE_WINDOWS
    const auto commonFiles = juce::SystemStats::getEnvironmentVariable ("CommonProgramFiles", "C:\\Program Files\\Common Files");
    return { juce::File (commonFiles).getChildFile ("VST3") };
   #else
    return { juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3"),
             juce::File ("/usr/local/lib/vst3"),
             juce::File ("/usr/lib/vst3") };
   #endif
}
} // namespace

//==============================================================================
juce::Array<juce::File> DefaultBundle::getCandidates (const juce::File& program)
{
    const auto programFolder = program.getParentDirectory();
    juce::Array<juce::File> candidates { programFolder.getChildFile (bundleName) };

    if (juce::String (ZENVAR_SPLIT_BUILT_BUNDLE_RELATIVE).isNotEmpty())
        candidates.add (programFolder.getChildFile (ZENVAR_SPLIT_BUILT_BUNDLE_RELATIVE));

    candidates.add (programFolder.getParentDirectory().getChildFile ("lib").getChildFile ("vst3").getChildFile (bundleName));

    for (const auto& folder : getHostFolders())
        candidates.add (folder.getChildFile (bundleName));

    return candidates;
}

juce::String DefaultBundle::find (const juce::File& program)
{
    for (const auto& candidate : getCandidates (program))
        if (candidate.isDirectory())
            return candidate.getFullPathName();

    return {};
}

juce::String DefaultBundle::findForThisProgram()
{
    // The real file of the running program (/proc/self/exe on Linux): started through PATH, its
    // first argument, which the executable-file location goes by, is only its bare name.
    return find (juce::File::getSpecialLocation (juce::File::hostApplicationPath));
}

} // namespace zenvar::split
