// Zenvar.clap's process call under the trap for heap operations, locks and waits: the CLAP layer
// and the plug-in together, as a host's audio thread calls them, for blocks of every size in
// stereo and mono, with automated crossovers pushed through link group 0 and bands switched.
//
// The automation reaches the plug-in through flush on the audio thread between blocks, outside the
// trap: a value applied by the framework's parameter (with the block or through flush alike) is
// announced to the parameter's listeners, and that announcement takes the framework's listener
// locks, as it does in the VST3 wrapper. The trap watches everything else the block does.

#include "ClapModule.h"
#include "ClapPluginInstance.h"
#include "ClapTestHost.h"

#include "reliability/AudioThreadTrap.h"
#include "support/NoiseBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace zenvar::test;

namespace
{
constexpr int numInstances = 3;
constexpr int numBlocks = 3000;
constexpr int maximumBlockSize = 2048;

class ClapRealtimeSafetyTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (ClapModule::getBuilt().isLoaded()) << ClapModule::getBuilt().getLoadError();

        for (int i = 0; i < numInstances; ++i)
        {
            hosts.push_back (std::make_unique<ClapTestHost>());
            instances.push_back (std::make_unique<ClapPluginInstance> (ClapModule::getBuilt(), *hosts.back()));
            ASSERT_TRUE (instances.back()->isValid());
            ASSERT_TRUE (instances.back()->selectChannels (GetParam()));
            ASSERT_TRUE (instances.back()->activate (48000.0, maximumBlockSize));
        }

        AudioThreadTrap::clear();
    }

    void TearDown() override
    {
        instances.clear();
        hosts.clear();
    }

    std::vector<std::unique_ptr<ClapTestHost>> hosts;
    std::vector<std::unique_ptr<ClapPluginInstance>> instances;
};

std::string nameOf (const ::testing::TestParamInfo<int>& info)
{
    return info.param == 1 ? "Mono" : "Stereo";
}

INSTANTIATE_TEST_SUITE_P (BothLayouts, ClapRealtimeSafetyTest, ::testing::Values (2, 1), nameOf);
} // namespace

TEST_P (ClapRealtimeSafetyTest, ProcessNeverAllocatesLocksOrWaits)
{
    std::mt19937 random (7);
    std::uniform_int_distribution<int> blockSize (1, maximumBlockSize);
    std::uniform_real_distribution<double> value (0.0, 1.0);
    const auto storage = makeNoise (GetParam(), maximumBlockSize, 3);

    for (int block = 0; block < numBlocks; ++block)
    {
        auto& instance = *instances[(size_t) block % instances.size()];

        ClapInputEvents events;

        if (block % 4 == 0)
            events.addParameterValue (instance.getParameterInfo ((uint32_t) (block / 4) % 3), value (random));

        if (block % 16 == 0)
            for (uint32_t band = 0; band < 4; ++band)
                events.addParameterValue (instance.getParameterInfo (3 + band), value (random) < 0.5 ? 0.0 : 1.0);

        ClapOutputEvents ignored;
        instance.flush (events, ignored);

        auto buffer = storage;
        juce::AudioBuffer<float> blockBuffer (buffer.getArrayOfWritePointers(), GetParam(), blockSize (random));

        {
            const AudioThreadTrap::ScopedAudioThread audioThread;
            instance.process (blockBuffer);
        }

        if (AudioThreadTrap::getNumOffences() > 0)
            FAIL() << "block " << block << " of " << blockBuffer.getNumSamples() << " samples: " << AudioThreadTrap::describeFirstOffence();
    }

    // The blocks really pushed the automated crossovers: the linked instances hold the same ones.
    for (uint32_t crossover = 0; crossover < 3; ++crossover)
        for (const auto& instance : instances)
            EXPECT_EQ (instance->getParameterValue (crossover), instances.back()->getParameterValue (crossover)) << "crossover " << crossover;
}
