#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zenvar::test
{

/** The plug-in binary inside the VST3 bundle this build made (its path comes from CMake), or inside
    the bundle ZENVAR_TEST_VST3_BUNDLE names: the release package tests point it at an installed
    copy, whose binary sits at the same place inside the bundle. */
inline juce::File getBuiltBundleBinary()
{
    const juce::File built (ZENVAR_VST3_BINARY_PATH);
    const auto installed = juce::SystemStats::getEnvironmentVariable ("ZENVAR_TEST_VST3_BUNDLE", {});

    if (installed.isEmpty())
        return built;

    const auto builtBundle = built.getParentDirectory().getParentDirectory().getParentDirectory();
    return juce::File (installed).getChildFile (built.getRelativePathFrom (builtBundle));
}

/** The Zenvar.vst3 bundle folder this build made: the binary sits in Contents/<architecture>/. */
inline juce::File getBuiltBundle()
{
    return getBuiltBundleBinary().getParentDirectory().getParentDirectory().getParentDirectory();
}

/** What a host hands JUCE's VST3 hosting to find this build's plug-in: the bundle folder, except on
    Windows, where JUCE 7.0.5's hosting opens only a file and so needs the binary inside it. */
inline juce::String getBuiltBundleForHosting()
{
   #if JUCE_WINDOWS
    return getBuiltBundleBinary().getFullPathName();
   #else
    return getBuiltBundle().getFullPathName();
   #endif
}

/** A new instance of the built bundle, created through JUCE's VST3 hosting as a host creates one,
    or null with the reason in `error`. [message thread] */
inline std::unique_ptr<juce::AudioPluginInstance> createBuiltBundleInstance (juce::VST3PluginFormat& format,
                                                                             juce::String& error,
                                                                             double sampleRate = 44100.0,
                                                                             int blockSize = 512)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, getBuiltBundleForHosting());

    if (found.size() != 1)
    {
        error = "expected one plug-in in " + getBuiltBundleForHosting() + ", found " + juce::String (found.size());
        return nullptr;
    }

    return format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}

} // namespace zenvar::test
