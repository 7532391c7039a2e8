// The built Zenvar.clap as a CLAP host runs it: four linked instances made through the file's
// clap_entry, their process call made on the audio thread under the trap for heap calls, locks,
// waits and system calls, with every parameter's automation arriving as events inside the block.

#include "plugin/clap/ClapModule.h"
#include "plugin/clap/ClapPluginInstance.h"
#include "plugin/clap/ClapTestHost.h"
#include "reliability/AudioThreadTrap.h"
#include "reliability/BoundaryScenario.h"
#include "reliability/BoundaryTrapVerdict.h"

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

using namespace zenvar::test;

namespace
{
/** The locks the framework takes on every block in the CLAP wrapper by design: applying an
    automation value notifies the parameter's listeners under their lists' locks. */
const std::vector<AllowedLock> clapAllowedLocks {
    { "the listener locks of a parameter and its processor", "sendValueChangedMessageToListeners" },
};

/** The host's list for the events the plug-in sends back during a block: counted, never stored,
    so the host's side of the call touches no heap either. */
class CountingOutputEvents
{
public:
    const clap_output_events& get() const noexcept { return list; }
    int getCount() const noexcept { return count; }

private:
    int count = 0;
    const clap_output_events list {
        this,
        [] (const clap_output_events* events, const clap_event_header*) -> bool
        {
            ++static_cast<CountingOutputEvents*> (events->ctx)->count;
            return true;
        }
    };
};

class ClapBoundaryTrapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (ClapModule::getBuilt().isLoaded()) << ClapModule::getBuilt().getLoadError();

        for (int i = 0; i < BoundaryScenario::numInstances; ++i)
        {
            hosts.push_back (std::make_unique<ClapTestHost>());
            instances.push_back (std::make_unique<ClapPluginInstance> (ClapModule::getBuilt(), *hosts.back()));
            ASSERT_TRUE (instances.back()->isValid());
            ASSERT_TRUE (instances.back()->selectChannels (2));
            ASSERT_TRUE (instances.back()->activate (BoundaryScenario::sampleRateHz, BoundaryScenario::maximumBlockSize));
        }

        for (uint32_t index = 0; index < instances[0]->getNumParameters(); ++index)
            parameters.push_back (instances[0]->getParameterInfo (index));

        ASSERT_EQ (parameters.size(), BoundaryScenario::numParameters);

        for (const auto& instance : instances)
            lastValues.push_back (instance->getParameterValues());

        const auto saved = instances[0]->saveState();
        ASSERT_TRUE (saved.has_value());
        ASSERT_EQ (saved->size(), zenvar::SavedState::sizeInBytes);
        std::copy (saved->begin(), saved->end(), savedState.begin());
        AudioThreadTrap::clear();
    }

    void TearDown() override
    {
        instances.clear();
        hosts.clear();
    }

    /** Every parameter's automation for a block of `numSamples`, in time order: the crossovers
        ramped with a value every 64 samples, the band switches stepped at the block's middle. */
    void automate (size_t instance, int numSamples, ClapInputEvents& events)
    {
        auto& values = lastValues[instance];
        std::vector<double> targets;

        for (size_t index = 0; index < parameters.size(); ++index)
            targets.push_back (scenario.nextValue ((int) index));

        for (int sample = 0; sample < numSamples; sample += 64)
        {
            const auto position = (double) (sample + 64 < numSamples ? sample : numSamples - 1) / std::max (1, numSamples - 1);

            for (size_t index = 0; index < BoundaryScenario::numCrossovers; ++index)
                events.addParameterValue (parameters[index], values[index] + (targets[index] - values[index]) * position, (uint32_t) sample);

            if (sample <= numSamples / 2 && numSamples / 2 < sample + 64)
                for (size_t index = BoundaryScenario::numCrossovers; index < parameters.size(); ++index)
                    events.addParameterValue (parameters[index], targets[index], (uint32_t) sample);
        }

        values = targets;
    }

    /** A state load into one instance between blocks, made on another thread as a host's main
        thread makes it, moving it to another link group or back to group 0. */
    void loadStateFromAnotherThread (int block)
    {
        const auto bytes = BoundaryScenario::withLinkGroup (savedState, BoundaryScenario::getLinkGroupLoadedAfter (block));
        const std::vector<std::uint8_t> state (bytes.begin(), bytes.end());
        auto& loaded = *instances[(size_t) BoundaryScenario::getInstanceLoadedAfter (block)];
        bool loadedOk = false;

        std::thread mainThread ([&] { loadedOk = loaded.loadState (state); });
        mainThread.join();
        ASSERT_TRUE (loadedOk) << "after block " << block;
    }

    std::vector<std::unique_ptr<ClapTestHost>> hosts;
    std::vector<std::unique_ptr<ClapPluginInstance>> instances;
    std::vector<clap_param_info> parameters;
    std::vector<std::vector<double>> lastValues;
    zenvar::SavedState::Bytes savedState {};
    BoundaryScenario scenario;
};
} // namespace

TEST_F (ClapBoundaryTrapTest, ProcessMakesNoHeapCallWaitOrSystemCallAndTakesOnlyTheFrameworksLocks)
{
    CountingOutputEvents output;

    for (int block = 0; block < BoundaryScenario::numBlocks; ++block)
    {
        for (size_t instance = 0; instance < instances.size(); ++instance)
        {
            const auto numSamples = scenario.nextBlockSize (false);
            ClapInputEvents events;
            automate (instance, numSamples, events);
            float* channels[2] { scenario.getOutput (0), scenario.getOutput (1) };

            for (int channel = 0; channel < 2; ++channel)
                std::copy_n (scenario.getInput (channel), numSamples, channels[channel]);

            const AudioThreadTrap::ScopedAudioThread audioThread;
            instances[instance]->process (channels, 2, numSamples, events, output.get());
        }

        if (BoundaryScenario::loadsStateAfter (block))
        {
            ASSERT_NO_FATAL_FAILURE (loadStateFromAnotherThread (block));
        }
    }

    // One more block each, without automation: every instance takes up what the last one pushed.
    for (auto& instance : instances)
    {
        const ClapInputEvents noEvents;
        float* channels[2] { scenario.getOutput (0), scenario.getOutput (1) };
        const AudioThreadTrap::ScopedAudioThread audioThread;
        instance->process (channels, 2, 64, noEvents, output.get());
    }

    const BoundaryTrapVerdict verdict (AudioThreadTrap::getOffenceSites(), clapAllowedLocks);
    std::cout << "[ boundary ] CLAP, " << (BoundaryScenario::numBlocks + 1) * BoundaryScenario::numInstances << " process calls: "
              << verdict.getNumHeapCalls() << " heap calls; locks allowed: " << verdict.describeAllowed()
              << "; " << output.getCount() << " events to the host\n";

    EXPECT_EQ (verdict.getNumForbidden(), 0) << verdict.describeForbidden();

    // The blocks really reached the plug-in and its link group: the last instance's automation,
    // pushed by its last automated block, is what all four hold.
    for (size_t crossover = 0; crossover < BoundaryScenario::numCrossovers; ++crossover)
        for (size_t instance = 0; instance < instances.size(); ++instance)
            EXPECT_EQ (instances[instance]->getParameterValue ((uint32_t) crossover), instances.back()->getParameterValue ((uint32_t) crossover))
                << "crossover " << crossover << ", instance " << instance;
}
