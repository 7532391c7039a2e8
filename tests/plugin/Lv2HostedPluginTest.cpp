// The built Zenvar.lv2 run the way an LV2 host runs it (lilv, the control atom ports, the state
// interface): the bands of fresh instances, the values the plug-in tells the host, the saved state
// restored through the host, and link groups between LV2 instances of one process.

#include "Lv2Instance.h"
#include "engine/parameters/CrossoverParameters.h"
#include "support/NoiseBuffer.h"
#include "engine/splitter/ReferenceBandSplitter.h"

#include <gtest/gtest.h>

#include <lv2/buf-size/buf-size.h>

#include <cstring>
#include <string>
#include <vector>

using zenvar::test::Lv2Instance;
using zenvar::test::Lv2World;

namespace
{
const char* getCrossoverName (int index)
{
    return zenvar::parameterTable[(size_t) index].name;
}

const char* getBandName (int band)
{
    return zenvar::parameterTable[(size_t) (zenvar::firstBandSwitchIndex + band)].name;
}

float getDefaultCrossover (int index)
{
    return zenvar::frequencyToNormalised (zenvar::parameterTable[(size_t) index].defaultValue, index);
}

/** Every value the instance holds, as it answers a host's patch:Get. */
std::map<std::string, float> askForValues (Lv2Instance& instance)
{
    instance.clearReportedValues();
    instance.askForValues();
    instance.runSilence();
    return instance.getReportedValues();
}

/** A saved state with its link group field (the first four bytes, little-endian) replaced. */
Lv2Instance::State withLinkGroup (Lv2Instance::State state, int group)
{
    auto bytes = zenvar::test::getProcessorState (state);
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian ((juce::int32) group);
    bytes.copyFrom (&littleEndian, 0, 4);
    const auto text = bytes.toBase64Encoding();
    auto& stored = state[std::string (ZENVAR_LV2_URI) + ":StateString"].second;
    stored.assign (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() + 1);
    return state;
}

class Lv2HostedPlugin : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE (world.getPlugin(), nullptr) << "lilv does not find " << ZENVAR_LV2_URI; }

    Lv2World world;
};
} // namespace

TEST_F (Lv2HostedPlugin, FourFreshInstancesSplitTheirInputIntoBandsOneToFourAndTellTheHost)
{
    std::vector<std::unique_ptr<Lv2Instance>> instances;

    for (int i = 0; i < 4; ++i)
    {
        instances.push_back (std::make_unique<Lv2Instance> (world));
        ASSERT_TRUE (instances.back()->isValid());
    }

    for (int band = 0; band < 4; ++band)
    {
        SCOPED_TRACE ("instance " + std::to_string (band + 1));
        auto& instance = *instances[(size_t) band];

        // Unasked, the first run tells the host every value the instance started with.
        instance.runSilence();
        const auto reported = instance.getReportedValues();
        ASSERT_EQ (reported.size(), (size_t) zenvar::numParameters);

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (reported.at (getCrossoverName (i)), getDefaultCrossover (i));

        for (int other = 0; other < 4; ++other)
            EXPECT_EQ (reported.at (getBandName (other)), other == band ? 1.0f : 0.0f);

        // Its output is that band of the input, bit for bit as the reference splits it.
        auto output = zenvar::test::makeNoise (2, 3000, band);
        auto expected = output;
        instance.run (output);

        zenvar::ReferenceBandSplitter reference;
        reference.prepare (48000.0);
        reference.process (expected.getArrayOfWritePointers(), 2, expected.getNumSamples(), [band] (int b)
                           { return b == band; });

        for (int channel = 0; channel < 2; ++channel)
            ASSERT_EQ (std::memcmp (output.getReadPointer (channel), expected.getReadPointer (channel), sizeof (float) * 3000), 0)
                << "channel " << channel;
    }
}

TEST_F (Lv2HostedPlugin, AnswersAHostAskingForEveryValue)
{
    Lv2Instance instance (world);
    instance.runSilence();
    instance.setParameter (getCrossoverName (1), 0.3f);
    instance.runSilence();

    const auto values = askForValues (instance);
    ASSERT_EQ (values.size(), (size_t) zenvar::numParameters);
    EXPECT_EQ (values.at (getCrossoverName (1)), 0.3f);
    EXPECT_EQ (values.at (getCrossoverName (0)), getDefaultCrossover (0));

    // Without a question, an unchanged instance tells the host nothing more.
    instance.clearReportedValues();
    instance.runSilence();
    EXPECT_TRUE (instance.getReportedValues().empty());
}

TEST_F (Lv2HostedPlugin, SavedStateHoldsTheThirtySixBytesAndComesBackThroughTheHost)
{
    Lv2Instance original (world);
    original.setParameter (getCrossoverName (0), 0.1f);
    original.setParameter (getCrossoverName (2), 0.6f);
    original.setParameter (getBandName (2), 1.0f);
    original.runSilence();

    const auto saved = original.saveState();
    const auto bytes = zenvar::test::getProcessorState (saved);
    ASSERT_EQ (bytes.getSize(), 36u);

    // Link group, crossovers in Hz, band switches, zoom factor; all little-endian.
    const auto floatAt = [&bytes] (size_t offset)
    {
        const auto bits = juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + offset);
        float value;
        std::memcpy (&value, &bits, 4);
        return value;
    };
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes.getData()), 0u);
    EXPECT_EQ (floatAt (4), zenvar::normalisedToFrequency (0.1f));
    EXPECT_EQ (floatAt (12), zenvar::normalisedToFrequency (0.6f));
    EXPECT_EQ (floatAt (24), 1.0f);
    EXPECT_EQ (floatAt (32), 1.0f);

    // Another instance (in another position of link group 0, so with other defaults) restored
    // from it holds the same values and saves the same bytes.
    Lv2Instance restored (world);
    restored.runSilence();
    ASSERT_EQ (restored.restoreState (saved), 0);
    const auto values = askForValues (restored);
    const auto originalValues = askForValues (original);
    EXPECT_EQ (values, originalValues);
    EXPECT_EQ (zenvar::test::getProcessorState (restored.saveState()), bytes);
}

// Hosts give the maximum block length in more than one way: a 32-bit atom:Int as the type says,
// an atom:Long, or, as Audacity 3.2 does, a 64-bit integer typed atom:Int. Each instantiates.
TEST_F (Lv2HostedPlugin, InstantiatesWhicheverWayAHostGivesTheMaximumBlockLength)
{
    const int32_t length32 = Lv2World::maxBlockLength;
    const int64_t length64 = Lv2World::maxBlockLength;

    struct Case
    {
        const char* type;
        uint32_t size;
        const void* value;
    };

    for (const auto& given : { Case { LV2_ATOM__Int, 4, &length32 }, Case { LV2_ATOM__Long, 8, &length64 }, Case { LV2_ATOM__Int, 8, &length64 } })
    {
        SCOPED_TRACE (std::string (given.type) + " of " + std::to_string (given.size) + " bytes");
        const LV2_Options_Option options[] { { LV2_OPTIONS_INSTANCE, 0, world.map (LV2_BUF_SIZE__maxBlockLength), given.size, world.map (given.type), given.value },
                                             { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
        std::vector<const LV2_Feature*> features;

        for (auto* const* feature = world.getFeatures(); *feature != nullptr; ++feature)
            features.push_back (std::strcmp ((*feature)->URI, LV2_OPTIONS__options) == 0 ? &optionsFeature : *feature);

        features.push_back (nullptr);
        auto* instance = lilv_plugin_instantiate (world.getPlugin(), 48000.0, features.data());
        EXPECT_NE (instance, nullptr);

        if (instance != nullptr)
            lilv_instance_free (instance);
    }
}

// A validator's strictest run, in LV2 terms (parameters arrive as patch:Set with a run; a host
// reads them with patch:Get): audio in blocks of five sizes, every parameter set to five random
// values in a row, then for each parameter a random value and the state saved before restored.
// Every parameter must then read what the state holds.
TEST_F (Lv2HostedPlugin, AfterAStateIsRestoredEveryParameterReadsWhatTheStateHolds)
{
    Lv2Instance instance (world);
    ASSERT_TRUE (instance.isValid());
    juce::Random random (33);

    for (const auto blockSize : { 64, 128, 256, 512, 1024 })
        for (int block = 0; block < 10; ++block)
        {
            auto buffer = zenvar::test::makeNoise (2, blockSize, block);
            instance.run (buffer);
        }

    for (const auto& row : zenvar::parameterTable)
        for (int repeat = 0; repeat < 5; ++repeat)
        {
            const auto value = random.nextFloat();
            instance.setParameter (row.name, value);
            instance.runSilence();
            EXPECT_FLOAT_EQ (askForValues (instance).at (row.name), value);
        }

    const auto state = instance.saveState();
    const auto saved = askForValues (instance);
    ASSERT_EQ (saved.size(), zenvar::parameterTable.size());

    for (const auto& changed : zenvar::parameterTable)
    {
        instance.setParameter (changed.name, random.nextFloat());
        instance.runSilence();
        ASSERT_EQ (instance.restoreState (state), 0);

        for (const auto& [name, value] : askForValues (instance))
            EXPECT_NEAR (value, saved.at (name), 1.0e-6f) << name << " after " << changed.name << " was changed";
    }
}

TEST_F (Lv2HostedPlugin, LinkGroupsCarryCrossoversBetweenInstancesOfOneProcess)
{
    Lv2Instance first (world), second (world), third (world), fourth (world);

    for (auto* instance : { &first, &second, &third, &fourth })
        instance->runSilence();

    // The third and fourth instance move to link group 1, the way a host restores a project.
    for (auto* instance : { &third, &fourth })
        ASSERT_EQ (instance->restoreState (withLinkGroup (instance->saveState(), 1)), 0);

    first.setParameter (getCrossoverName (0), 0.05f);
    first.setParameter (getBandName (3), 1.0f);
    fourth.setParameter (getCrossoverName (2), 0.8f);

    for (auto* instance : { &first, &second, &third, &fourth })
        instance->runSilence();

    const auto inGroupZero = askForValues (second);
    const auto inGroupOne = askForValues (third);
    EXPECT_EQ (inGroupZero.at (getCrossoverName (0)), 0.05f) << "follows the first instance";
    EXPECT_EQ (inGroupZero.at (getCrossoverName (2)), getDefaultCrossover (2)) << "not the fourth";
    EXPECT_EQ (inGroupOne.at (getCrossoverName (2)), 0.8f) << "follows the fourth instance";
    EXPECT_EQ (inGroupOne.at (getCrossoverName (0)), getDefaultCrossover (0)) << "not the first";
    EXPECT_EQ (inGroupZero.at (getBandName (3)), 0.0f) << "band switches are never linked";
    EXPECT_EQ (askForValues (first).at (getCrossoverName (2)), getDefaultCrossover (2));
}
