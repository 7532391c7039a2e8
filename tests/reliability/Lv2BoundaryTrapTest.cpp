// The built Zenvar.lv2 as an LV2 host runs it: four linked instances made through lilv, their run
// call made on the audio thread under the trap for heap calls, locks, waits and system calls, with
// every parameter's automation arriving as patch:Set messages on the control port inside the block
// and the host's bypass (the lv2:enabled port) switched.

#include "plugin/Lv2Instance.h"
#include "reliability/AudioThreadTrap.h"
#include "reliability/BoundaryScenario.h"
#include "reliability/BoundaryTrapVerdict.h"

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

using namespace zenvar::test;

namespace
{
/** The locks the framework's LV2 client takes on every block by design: the processor's callback
    lock around the plug-in's callback, and the listener locks that applying an automation value
    takes to notify the parameter's listeners. */
const std::vector<AllowedLock> lv2AllowedLocks {
    { "the processor's callback lock", "LV2PluginInstance::run" },
    { "the listener locks of a parameter and its processor", "sendValueChangedMessageToListeners" },
};

class Lv2BoundaryTrapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (world.getPlugin(), nullptr);

        for (int i = 0; i < BoundaryScenario::numInstances; ++i)
        {
            instances.push_back (std::make_unique<Lv2Instance> (world, BoundaryScenario::sampleRateHz));
            ASSERT_TRUE (instances.back()->isValid());
            instances.back()->runSilence();
            lastValues.emplace_back (BoundaryScenario::numParameters, 0.5);
        }

        savedState = instances[0]->saveState();
        ASSERT_EQ (getProcessorState (savedState).getSize(), zenvar::SavedState::sizeInBytes);
        AudioThreadTrap::clear();
    }

    /** Every parameter's automation for a block of `numSamples`, in time order: the crossovers
        ramped with a value every 64 samples, the band switches stepped at the block's middle. */
    void automate (size_t instanceIndex, int numSamples)
    {
        auto& instance = *instances[instanceIndex];
        auto& values = lastValues[instanceIndex];
        std::vector<double> targets;

        for (size_t index = 0; index < BoundaryScenario::numParameters; ++index)
            targets.push_back (scenario.nextValue ((int) index));

        for (int sample = 0; sample < numSamples; sample += 64)
        {
            const auto position = (double) std::min (sample + 64, numSamples) / numSamples;

            for (size_t index = 0; index < BoundaryScenario::numCrossovers; ++index)
                instance.setParameter (zenvar::parameterTable[index].name, (float) (values[index] + (targets[index] - values[index]) * position), sample);

            if (sample <= numSamples / 2 && numSamples / 2 < sample + 64)
                for (size_t index = BoundaryScenario::numCrossovers; index < BoundaryScenario::numParameters; ++index)
                    instance.setParameter (zenvar::parameterTable[index].name, (float) targets[index], sample);
        }

        values = targets;
    }

    /** The state saved at the start, its processor bytes moved to `linkGroup`. */
    Lv2Instance::State makeStateInGroup (int linkGroup) const
    {
        const auto processorState = getProcessorState (savedState);
        zenvar::SavedState::Bytes bytes;
        std::copy_n (static_cast<const uint8_t*> (processorState.getData()), bytes.size(), bytes.begin());
        const auto changed = BoundaryScenario::withLinkGroup (bytes, linkGroup);

        auto state = savedState;
        auto& text = state.at (std::string (ZENVAR_LV2_URI) + ":StateString").second;
        const auto encoded = juce::MemoryBlock (changed.data(), changed.size()).toBase64Encoding();
        text.assign (encoded.toRawUTF8(), encoded.toRawUTF8() + encoded.getNumBytesAsUTF8() + 1);
        return state;
    }

    /** A state load into one instance between blocks, made on another thread as a host's main
        thread makes it, moving it to another link group or back to group 0. */
    void restoreStateFromAnotherThread (int block)
    {
        const auto state = makeStateInGroup (BoundaryScenario::getLinkGroupLoadedAfter (block));
        auto& restored = *instances[(size_t) BoundaryScenario::getInstanceLoadedAfter (block)];
        int status = -1;

        std::thread mainThread ([&] { status = restored.restoreState (state); });
        mainThread.join();
        ASSERT_EQ (status, 0) << "after block " << block;
    }

    Lv2World world;
    std::vector<std::unique_ptr<Lv2Instance>> instances;
    std::vector<std::vector<double>> lastValues;
    Lv2Instance::State savedState;
    BoundaryScenario scenario;
};
} // namespace

TEST_F (Lv2BoundaryTrapTest, RunMakesNoHeapCallWaitOrSystemCallAndTakesOnlyTheFrameworksLocks)
{
    juce::AudioBuffer<float> buffer (2, Lv2World::maxBlockLength);
    const auto runUnderTrap = [] (const Lv2Instance::PluginRun& pluginRun)
    {
        const AudioThreadTrap::ScopedAudioThread audioThread;
        pluginRun();
    };

    for (int block = 0; block < BoundaryScenario::numBlocks; ++block)
    {
        for (size_t index = 0; index < instances.size(); ++index)
        {
            auto& instance = instances[index];
            const auto numSamples = std::min (scenario.nextBlockSize (false), Lv2World::maxBlockLength);
            automate (index, numSamples);
            instance->setEnabled (! BoundaryScenario::isBypassed (block));

            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, scenario.getInput (channel), numSamples);

            juce::AudioBuffer<float> blockBuffer (buffer.getArrayOfWritePointers(), 2, numSamples);
            instance->run (blockBuffer, runUnderTrap);
        }

        if (BoundaryScenario::loadsStateAfter (block))
        {
            ASSERT_NO_FATAL_FAILURE (restoreStateFromAnotherThread (block));
        }
    }

    // One more block each, without automation or bypass: every instance takes up what the last
    // one pushed.
    for (auto& instance : instances)
    {
        instance->setEnabled (true);
        juce::AudioBuffer<float> blockBuffer (buffer.getArrayOfWritePointers(), 2, 64);
        instance->run (blockBuffer, runUnderTrap);
    }

    const BoundaryTrapVerdict verdict (AudioThreadTrap::getOffenceSites(), lv2AllowedLocks);
    std::cout << "[ boundary ] LV2, " << (BoundaryScenario::numBlocks + 1) * BoundaryScenario::numInstances << " run calls: "
              << verdict.getNumHeapCalls() << " heap calls; locks allowed: " << verdict.describeAllowed() << "\n";

    EXPECT_EQ (verdict.getNumForbidden(), 0) << verdict.describeForbidden();

    // The blocks really reached the plug-in and its link group: the last instance's automation,
    // pushed by its last automated block, is what all four hold.
    const auto last = zenvar::SavedState::fromBytes (getProcessorState (instances.back()->saveState()).getData(), zenvar::SavedState::sizeInBytes);

    for (size_t index = 0; index < instances.size(); ++index)
    {
        const auto state = zenvar::SavedState::fromBytes (getProcessorState (instances[index]->saveState()).getData(), zenvar::SavedState::sizeInBytes);
        EXPECT_EQ (state.linkGroup, 0) << "instance " << index;
        EXPECT_EQ (state.crossoversHz, last.crossoversHz) << "instance " << index;
    }
}
