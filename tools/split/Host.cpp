/*
 * Loads the Zenvar VST3 bundle four times through JUCE's VST3 hosting and drives the instances as
 * one band splitter. The constructor loads, prepares, then checks the starting arrangement, in
 * that order, each step throwing Failure on trouble. applyCrossovers writes parameters on the
 * first instance only, runs silence through all four so the link group carries them, then confirms
 * them from each instance's saved state. process and processBand copy the input into a band's
 * buffer and let that band's instance filter it in place.
 */
#include "tools/split/Host.h"

#include "tools/shared/HostedState.h"
#include "tools/split/Failure.h"
#include "tools/split/InstanceState.h"

#include <cmath>
#include <filesystem>

namespace zenvar::split
{

namespace
{
/** How long the link group's push and the plug-in's crossover ramps (10 ms) need at most, with a
    margin; the settling silence lasts this long plus one block. */
constexpr double settlingSeconds = 0.02;

juce::String describeInstance (int index)
{
    // Index 0 reads as instance 1, matching the band numbers users see.
    return "instance " + juce::String (index + 1) + " of " + juce::String (Host::numBands);
}

/** What JUCE's VST3 hosting is handed to load `bundle`: the bundle folder, except on Windows,
    where JUCE 7.0.5's hosting opens only a file, the binary inside the folder. */
juce::String getPathForHosting (const juce::File& bundle)
{
   #if JUCE_WINDOWS
    // A folder path becomes Contents/x86_64-win/<bundle name> inside it; a path that already names
    // a file passes unchanged.
    if (bundle.isDirectory())
        return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName()).getFullPathName();
   #endif

    return bundle.getFullPathName();
}
} // namespace

//==============================================================================
Host::Host (const juce::File& bundle, int channels, double rate, int blockSize)
    : numChannels (channels)
    , sampleRate (rate)
    , maxBlockSize (blockSize)
    , silence (channels, blockSize)
{
    jassert (numChannels == 1 || numChannels == 2);
    jassert (sampleRate > 0.0 && maxBlockSize > 0);

    loadInstances (bundle);
    prepareInstances();
    verifyStartingArrangement();
}

Host::~Host()
{
    for (auto& instance : instances)
        if (instance != nullptr)
            instance->releaseResources();
}

//==============================================================================
juce::File Host::resolveBundlePath (const juce::String& path)
{
    const auto absolute = std::filesystem::absolute (std::filesystem::path (path.toStdString()));
    auto normal = absolute.lexically_normal();

    // A path with a trailing separator, such as "build/plugin/Zenvar.vst3/", normalises to an
    // empty file name; taking the parent leaves the bundle folder itself.
    if (! normal.has_filename())
        normal = normal.parent_path();

    return juce::File (juce::String (normal.string()));
}

//==============================================================================
void Host::loadInstances (const juce::File& bundle)
{
    if (! bundle.exists())
        throw Failure ("the Zenvar plug-in bundle was not found at " + bundle.getFullPathName()
                       + ".\nBuild it with scripts/run.sh (or: cmake --build <build folder> --target Zenvar_VST3),"
                         " or point --plugin at a Zenvar.vst3 bundle.");

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, getPathForHosting (bundle));

    if (found.isEmpty())
        throw Failure (bundle.getFullPathName()
                       + " is not a VST3 bundle that can be loaded (rebuild it with scripts/run.sh,"
                       + " or point --plugin at a Zenvar.vst3 bundle)");

    // Only the first type found is used, and its name must be exactly "Zenvar".
    const auto& description = *found.getFirst();

    if (description.name != "Zenvar")
        throw Failure (bundle.getFullPathName() + " holds the plug-in \"" + description.name + "\", not Zenvar");

    for (size_t i = 0; i < instances.size(); ++i)
    {
        juce::String error;
        // A failure on any instance throws before the rest are made; JUCE's error text is appended
        // only when it has one.
        instances[i] = format.createInstanceFromDescription (description, sampleRate, maxBlockSize, error);

        if (instances[i] == nullptr)
            throw Failure ("could not create " + describeInstance ((int) i) + " of the plug-in from "
                           + bundle.getFullPathName() + (error.isNotEmpty() ? ": " + error : juce::String()));
    }
}

void Host::prepareInstances()
{
    const auto channelSet = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);

    for (size_t i = 0; i < instances.size(); ++i)
    {
        auto& instance = *instances[i];

        if (! instance.setBusesLayout (layout))
            throw Failure ("the plug-in refused a " + channelSet.getDescription().toLowerCase() + " layout");

        const auto& parameters = instance.getParameters();

        for (int index = 0; index < numCrossovers; ++index)
        {
            const juce::String expectedName (parameterTable[(size_t) index].name);

            // Parameters are matched by position and by name, read up to 64 characters. The first
            // numCrossovers parameters must follow parameterTable's order, because applyCrossovers
            // addresses them by index.
            if (parameters.size() <= index || parameters[index]->getName (64) != expectedName)
                throw Failure ("the plug-in does not offer \"" + expectedName + "\" as parameter " + juce::String (index + 1));
        }

        instance.setNonRealtime (true);
        instance.prepareToPlay (sampleRate, maxBlockSize);
    }
}

void Host::verifyStartingArrangement()
{
    const auto states = readInstanceStates();

    for (int i = 0; i < numBands; ++i)
    {
        const auto& state = states[(size_t) i];

        // Instance i must sit in link group 0 with band i as its only band on; otherwise the
        // plug-in's automatic arrangement, which the split relies on, did not happen.
        if (state.linkGroup != 0 || getSoleBandOn (state) != i)
            throw Failure (describeInstance (i) + " started with " + describeInstanceState (state)
                           + ", but the plug-in should have put it in link group 0 with only band "
                           + juce::String (i + 1) + " on. Is another Zenvar instance already running in"
                                                    " this process, or is this an older build of the plug-in?");
    }
}

//==============================================================================
void Host::applyCrossovers (const std::array<double, numCrossovers>& crossoversHz)
{
    std::array<float, numCrossovers> expectedHz {};
    const auto& firstParameters = instances[0]->getParameters();

    for (int index = 0; index < numCrossovers; ++index)
    {
        // Expected values come from the normalised value actually written, mapped back to Hz, so
        // they carry the same rounding as what the plug-in holds rather than the requested
        // frequency.
        const auto normalised = frequencyToNormalised ((float) crossoversHz[(size_t) index], index);
        firstParameters[index]->setValue (normalised);
        expectedHz[(size_t) index] = normalisedToFrequency (normalised);
    }

    // At 44100 Hz with 512-sample blocks this is ceil(0.02 × 44100) + 512 = 1394 samples, run as
    // blocks of 512, 512 and 370.
    runSilence ((int) std::ceil (settlingSeconds * sampleRate) + maxBlockSize);
    verifyCrossoversHeld (expectedHz);
    // Stored only after verification, so getCrossoversHz never reports a set that did not arrive.
    heldCrossoversHz = expectedHz;
}

void Host::verifyCrossoversHeld (const std::array<float, numCrossovers>& expectedHz)
{
    const auto states = readInstanceStates();

    for (int i = 0; i < numBands; ++i)
    {
        const auto& held = states[(size_t) i].crossoversHz;

        for (int index = 0; index < numCrossovers; ++index)
        {
            const auto expected = expectedHz[(size_t) index];

            // A relative tolerance of one part per million, ±0.001 Hz at 1000 Hz; the negated <=
            // makes a NaN held value fail too.
            if (! (std::abs (held[(size_t) index] - expected) <= expected * 1.0e-6f))
                throw Failure ("the link group did not carry the crossovers: " + describeInstance (i) + " holds "
                               + describeInstanceState (states[(size_t) i]) + " instead of crossovers "
                               + juce::String (expectedHz[0], 1) + " Hz, " + juce::String (expectedHz[1], 1)
                               + " Hz, " + juce::String (expectedHz[2], 1) + " Hz");
        }
    }
}

void Host::runSilence (int numSamples)
{
    auto bands = createBandBuffers();

    for (int done = 0; done < numSamples; done += maxBlockSize)
    {
        silence.clear();
        // The final block is shortened so exactly numSamples pass; the band outputs go to scratch
        // buffers that are discarded.
        process (silence, juce::jmin (maxBlockSize, numSamples - done), bands);
    }
}

//==============================================================================
Host::BandBuffers Host::createBandBuffers() const
{
    BandBuffers bands;

    for (auto& band : bands)
        band.setSize (numChannels, maxBlockSize);

    return bands;
}

void Host::process (const juce::AudioBuffer<float>& input, int numSamples, BandBuffers& bands)
{
    // The first instance runs first, so a crossover change it pushes reaches the others within
    // the same block.
    for (int band = 0; band < numBands; ++band)
        processBand (band, input, numSamples, bands[(size_t) band]);
}

void Host::processBand (int band, const juce::AudioBuffer<float>& input, int numSamples, juce::AudioBuffer<float>& output)
{
    jassert (numSamples <= maxBlockSize && input.getNumChannels() >= numChannels && output.getNumChannels() >= numChannels);

    // The copy leaves `input` untouched for the other bands while the instance filters the band
    // buffer in place.
    for (int channel = 0; channel < numChannels; ++channel)
        output.copyFrom (channel, 0, input, channel, 0, numSamples);

    // Borrows the output's channel pointers without copying, sized to exactly numChannels and
    // numSamples, so the plug-in sees the true block length even when `output` is larger.
    juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), numChannels, numSamples);
    auto& instanceMidi = midi[(size_t) band];
    // Cleared each call so that events an instance leaves in its buffer are not fed back into its
    // next block.
    instanceMidi.clear();
    instances[(size_t) band]->processBlock (block, instanceMidi);
}

std::array<SavedState, Host::numBands> Host::readInstanceStates()
{
    std::array<SavedState, numBands> states;

    for (size_t i = 0; i < instances.size(); ++i)
    {
        // Any instance whose state cannot be read aborts the whole read.
        const auto state = tools::HostedState::read (*instances[i]);

        if (! state.has_value())
            throw Failure ("could not read the state of " + describeInstance ((int) i)
                           + "; is this an older build of the plug-in?");

        states[i] = *state;
    }

    return states;
}

} // namespace zenvar::split
