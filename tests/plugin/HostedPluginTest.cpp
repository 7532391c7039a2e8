// The built bundle loaded through JUCE's VST3 hosting, checked for what a host sees and hears,
// and its editor shown in a window.

#include "support/BuiltBundle.h"
#include "support/MessageLoop.h"
#include "support/NoiseBuffer.h"
#include "programs/shared/ScopedStandaloneHost.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <thread>

using zenvar::test::makeNoise;

namespace
{
class HostedPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto found = scan (juce::File (zenvar::test::getBuiltBundleForHosting()));
        ASSERT_EQ (found.size(), 1);
        description = *found[0];
    }

    /** What the host's scanner lists for the bundle folder `bundle`. */
    juce::OwnedArray<juce::PluginDescription> scan (const juce::File& bundle)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        return found;
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate = 44100.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static float valueOf (juce::AudioPluginInstance& instance, int index)
    {
        return instance.getParameters()[index]->getValue();
    }

    static std::vector<int> bandsOn (juce::AudioPluginInstance& instance)
    {
        std::vector<int> bands;

        for (int index = 3; index < 7; ++index)
            bands.push_back (valueOf (instance, index) >= 0.5f ? 1 : 0);

        return bands;
    }

    // A host program, as far as JUCE's window system is concerned (the editor test opens a window).
    zenvar::tools::ScopedStandaloneHost standaloneHost;
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};

} // namespace

TEST_F (HostedPluginTest, ScannerListsOneEffectWithItsIdentity)
{
    EXPECT_EQ (description.name, "Zenvar");
    EXPECT_EQ (description.manufacturerName, "Vantorell");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_EQ (description.version, ZENVAR_PROJECT_VERSION);
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.pluginFormatName, "VST3");
}

// From JUCE 7.0.6 on, the bundle carries a Contents/Resources/moduleinfo.json, and the scanner
// lists a bundle from that file alone, without loading it. The file names the classes but not
// their buses, so such a scan reports no channels; the host learns them from the plug-in itself,
// by scanning the binary or from an instance. Both must agree with the manifest.
TEST_F (HostedPluginTest, ScanOfTheBinaryAndAnInstanceShowStereoInAndOutUnderTheScannedIdentity)
{
    const auto bundle = zenvar::test::getBuiltBundle();
    const auto copyFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zenvar-scan", "");
    const auto copy = copyFolder.getChildFile (bundle.getFileName());
    ASSERT_TRUE (copyFolder.createDirectory());
    ASSERT_TRUE (bundle.copyDirectoryTo (copy));
    copy.getChildFile ("Contents/Resources/moduleinfo.json").deleteFile();

    // JUCE's VST3 hosting on Windows finds a plug-in only from the binary inside the bundle.
   #if JUCE_WINDOWS
    const auto scanned = copy.getChildFile (zenvar::test::getBuiltBundleBinary().getRelativePathFrom (bundle));
   #else
    const auto scanned = copy;
   #endif
    const auto binaryScan = scan (scanned);
    copyFolder.deleteRecursively();

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (binaryScan.size(), 1);

    const std::pair<const char*, juce::PluginDescription> views[] = {
        { "scan of the binary", *binaryScan[0] },
        { "instance", instance->getPluginDescription() },
    };

    for (const auto& [name, view] : views)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (view.numInputChannels, 2);
        EXPECT_EQ (view.numOutputChannels, 2);
        EXPECT_EQ (view.name, description.name);
        EXPECT_EQ (view.manufacturerName, description.manufacturerName);
        EXPECT_EQ (view.version, description.version);
        EXPECT_EQ (view.uniqueId, description.uniqueId);
        EXPECT_EQ (view.deprecatedUid, description.deprecatedUid);
        EXPECT_EQ (view.category, description.category);
        EXPECT_EQ (view.isInstrument, description.isInstrument);
    }
}

TEST_F (HostedPluginTest, HostSeesSevenParametersAndTheFrameworksBypass)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const juce::StringArray expected { "Crossover Frequency 1", "Crossover Frequency 2", "Crossover Frequency 3",
                                       "Band 1 Active", "Band 2 Active", "Band 3 Active", "Band 4 Active", "Bypass" };
    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), expected.size());

    for (int index = 0; index < expected.size(); ++index)
        EXPECT_EQ (parameters[index]->getName (100), expected[index]);

    EXPECT_EQ (parameters[0]->getText (valueOf (*instance, 0), 100), "0.0837079");
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
}

TEST_F (HostedPluginTest, FourFreshInstancesStartOnBandsOneToFourAndShareCrossovers)
{
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;

    for (int i = 0; i < 4; ++i)
        instances.push_back (createInstance());

    for (size_t i = 0; i < instances.size(); ++i)
    {
        ASSERT_NE (instances[i], nullptr);
        std::vector<int> expected (4, 0);
        expected[i] = 1;
        EXPECT_EQ (bandsOn (*instances[i]), expected) << "instance " << i;
    }

    // A crossover moved in the first instance reaches the others through its next block. Linked
    // instances do not tell their hosts, so the value is read back through what each one saves.
    instances[0]->getParameters()[1]->setValueNotifyingHost (0.35f);
    instances[0]->prepareToPlay (44100.0, 256);
    auto buffer = makeNoise (2, 256, 1);
    juce::MidiBuffer midi;
    instances[0]->processBlock (buffer, midi);

    for (size_t i = 1; i < instances.size(); ++i)
    {
        juce::MemoryBlock state;
        instances[i]->getStateInformation (state);
        auto reader = createInstance();
        reader->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_NEAR (valueOf (*reader, 1), 0.35f, 1.0e-6f) << "instance " << i;
    }
}

TEST_F (HostedPluginTest, OffersOnlyMonoAndStereoWithEqualInputAndOutput)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    auto layoutOf = [] (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    };

    EXPECT_TRUE (instance->setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    EXPECT_FALSE (instance->setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (instance->setBusesLayout (layoutOf (juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR())));
    EXPECT_TRUE (instance->setBusesLayout (layoutOf (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
}

TEST_F (HostedPluginTest, StateSavedByTheHostRestoresAnotherInstance)
{
    auto saved = createInstance();
    auto restored = createInstance();
    ASSERT_TRUE (saved != nullptr && restored != nullptr);

    const float values[] = { 0.1f, 0.3f, 0.8f, 0.0f, 1.0f, 1.0f, 0.0f };

    for (int index = 0; index < 7; ++index)
        saved->getParameters()[index]->setValueNotifyingHost (values[index]);

    juce::MemoryBlock state;
    saved->getStateInformation (state);
    EXPECT_GT (state.getSize(), 36u);

    restored->setStateInformation (state.getData(), (int) state.getSize());

    for (int index = 0; index < 7; ++index)
        EXPECT_NEAR (valueOf (*restored, index), values[index], 1.0e-6f) << "parameter " << index;
}

// A validator's strictest run, replayed as a host runs it on its message thread, the message loop
// running between calls: audio at three rates and five block sizes (releasing resources between
// them, then not), every parameter Bypass included set to five random values in a row with the
// editor open, then for each parameter a random value and the state saved before restored. With
// the host stopped, the open editor corrects crossovers that come in out of order and tells the
// host, so what the host reads must always be what the plug-in saves and restores.
TEST_F (HostedPluginTest, AfterAStateIsRestoredEveryParameterReadsWhatTheStateHolds)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);

    const auto& parameters = instance->getParameters();
    juce::Random random (33);
    juce::MidiBuffer midi;

    for (const auto releaseBetweenRates : { true, false })
        for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
            for (const auto blockSize : { 64, 128, 256, 512, 1024 })
            {
                if (releaseBetweenRates)
                    instance->releaseResources();

                instance->prepareToPlay (sampleRate, blockSize);

                for (int block = 0; block < 10; ++block)
                {
                    auto buffer = makeNoise (2, blockSize, block);
                    instance->processBlock (buffer, midi);
                }
            }

    for (auto* parameter : parameters)
        for (int repeat = 0; repeat < 5; ++repeat)
        {
            parameter->setValue (random.nextFloat());
            EXPECT_TRUE (parameter->getText (parameter->getValue(), 1024).isNotEmpty());
            zenvar::test::runMessageLoopFor (20);
        }

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    std::vector<float> saved;

    for (auto* parameter : parameters)
        saved.push_back (parameter->getValue());

    // The state holds what the host read when it saved: another instance restores it so.
    auto reader = createInstance();
    ASSERT_NE (reader, nullptr);
    reader->setStateInformation (state.getData(), (int) state.getSize());

    for (int index = 0; index < 7; ++index)
        EXPECT_NEAR (valueOf (*reader, index), saved[(size_t) index], 1.0e-5f) << "parameter " << index << " in another instance";

    for (int changed = 0; changed < 7; ++changed)
    {
        parameters[changed]->setValue (random.nextFloat());
        zenvar::test::runMessageLoopFor (20);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        zenvar::test::runMessageLoopFor (20);

        for (int index = 0; index < 7; ++index)
            EXPECT_NEAR (valueOf (*instance, index), saved[(size_t) index], 1.0e-5f) << "parameter " << index << " after parameter " << changed << " was changed";
    }

    editor->removeFromDesktop();
}

// What a JUCE host does not guarantee, shown without anything of Zenvar's taking part but its
// parameters: JUCE's VST3 hosting (7.0.5, and unchanged up to 8.0.9) queues a value set on
// another thread for the plug-in's controller and hands it over on its next timer tick or state
// call, even when the same parameter was set again on the message thread in the meantime. The
// plug-in then receives the older value last, while the host's parameter reads the newer one.
// The plug-in keeps the value it received last, and that is what its state holds.
TEST_F (HostedPluginTest, HostHandsOverAValueSetOnAnotherThreadAfterALaterOneFromTheMessageThread)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    auto* crossover = instance->getParameters()[1];

    std::thread ([crossover] { crossover->setValue (0.2f); }).join();
    crossover->setValue (0.6f);

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    EXPECT_FLOAT_EQ (crossover->getValue(), 0.6f) << "the host's own reading";

    auto reader = createInstance();
    ASSERT_NE (reader, nullptr);
    reader->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (valueOf (*reader, 1), 0.2f, 1.0e-5f) << "the value the plug-in received last";
}

TEST_F (HostedPluginTest, AllBandsOnPassesTheAudioUntouched)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    for (int index = 3; index < 7; ++index)
        instance->getParameters()[index]->setValueNotifyingHost (1.0f);

    instance->prepareToPlay (48000.0, 512);
    const auto input = makeNoise (2, 512, 7);
    auto buffer = input;
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int sample = 0; sample < 512; ++sample)
            ASSERT_EQ (buffer.getSample (channel, sample), input.getSample (channel, sample));
}

TEST_F (HostedPluginTest, EditorOpensInAWindowAt400By120)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    // Shown in a window of its own, as a host shows it: that attaches the plug-in's view to the
    // window, and the plug-in sizes it for zoom 1.0.
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    ASSERT_NE (editor->getPeer(), nullptr);
    EXPECT_EQ (editor->getWidth(), 400);
    EXPECT_EQ (editor->getHeight(), 120);

    editor->removeFromDesktop();
}
