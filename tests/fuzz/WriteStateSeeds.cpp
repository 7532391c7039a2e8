// Writes the seed corpus of the component-state fuzzer: states the built bundle saves when a host
// saves a project (made through JUCE's VST3 hosting, as a host makes them), and the other forms in
// which hosts hand a saved state back. The damaged-state tests load the same files. Run it by hand
// when the saved state changes, and commit what it writes:
//
//   zenvar-write-state-seeds tests/fuzz/corpus tests/fuzz/component-corpus
//
// The first folder holds processor states (the processor fuzzer's seeds); two of them are loaded
// into fresh instances before saving.

#include "reliability/ComponentState.h"
#include "support/BuiltBundle.h"
#include "support/BundleFactory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <memory>

using namespace zenvar::test;

namespace
{
/** What the bundle saves after a fresh instance loads `processorState` (none: stays fresh) and,
    if asked, has its bypass switched on and processes one block so the component hears of it. */
juce::MemoryBlock saveAfterLoading (juce::VST3PluginFormat& format, const juce::PluginDescription& description, const juce::MemoryBlock& processorState, bool bypassed)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);

    if (instance == nullptr)
        return {};

    if (! processorState.isEmpty())
        setComponentState (*instance, wrapInBank (processorState));

    if (bypassed)
    {
        if (auto* bypass = instance->getBypassParameter())
            bypass->setValueNotifyingHost (1.0f);

        instance->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
        instance->releaseResources();
    }

    return getComponentState (*instance);
}

/** The component's class ID as 32 hexadecimal digits, read from the bundle's factory. */
juce::String getComponentClassID()
{
    BundleFactory bundle;
    auto& factory = bundle.getFactory();

    for (Steinberg::int32 index = 0; index < factory.countClasses(); ++index)
    {
        Steinberg::PClassInfo info;

        if (factory.getClassInfo (index, &info) == Steinberg::kResultOk && juce::String (info.category) == kVstAudioEffectClass)
            return juce::String::toHexString (info.cid, (int) sizeof (info.cid), 0).toUpperCase();
    }

    return {};
}

bool write (const juce::File& folder, const char* name, const juce::MemoryBlock& bytes)
{
    if (bytes.isEmpty() || ! folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()))
    {
        std::fprintf (stderr, "could not make or write %s\n", name);
        return false;
    }

    std::printf ("%s: %d bytes\n", name, (int) bytes.getSize());
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <processor-seed-folder> <output-folder>\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto processorSeeds = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    output.createDirectory();

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, getBuiltBundleForHosting());

    const auto classID = getComponentClassID();

    if (found.size() != 1 || classID.length() != 32)
    {
        std::fprintf (stderr, "cannot load %s\n", getBuiltBundleForHosting().toRawUTF8());
        return 1;
    }

    juce::MemoryBlock zoomedInGroup3;
    processorSeeds.getChildFile ("group-3-bands-2-and-3-zoomed.bin").loadFileAsData (zoomedInGroup3);

    const auto defaults = saveAfterLoading (format, *found[0], {}, false);
    const auto zoomed = saveAfterLoading (format, *found[0], zoomedInGroup3, false);
    const auto bypassed = saveAfterLoading (format, *found[0], zoomedInGroup3, true);

    const bool written = write (output, "saved-defaults.bin", defaults)
                         && write (output, "saved-group-3-zoomed.bin", zoomed)
                         && write (output, "saved-group-3-zoomed-bypassed.bin", bypassed)
                         && write (output, "bare-processor-state.bin", getProcessorState (zoomed))
                         && write (output, "bare-chunk-with-private-data.bin", getChunk (bypassed))
                         && write (output, "bank-without-header.bin", getBank (bypassed))
                         && write (output, "envelope-without-private-data.bin", wrapInBank (getProcessorState (zoomed)))
                         && write (output, "preset-file.bin", wrapInPresetFile (bypassed, classID));

    return written ? 0 : 1;
}
