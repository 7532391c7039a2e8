// The seven parameters as a CLAP host sees them, and parameter changes in both directions: values
// the host sends with a block or through flush, and values the plug-in reports back to the host.

#include "ClapHostedTest.h"

#include "engine/parameters/CrossoverParameters.h"
#include "support/NoiseBuffer.h"

#include <cmath>
#include <limits>
#include <map>

using namespace zenvar::test;

using ClapParametersTest = ClapHostedTest;

namespace
{
struct ExpectedParameter
{
    // Hosts store parameters in projects and automation by these IDs: they are a published
    // promise, written out here so a change anywhere (a renamed parameter, another ID scheme in
    // the wrapper) fails this test instead of breaking every saved project.
    clap_id id;
    const char* name;
    double defaultValue;
};

// The defaults of a first instance: 160 Hz, 1000 Hz, 5000 Hz, band 1 on.
const ExpectedParameter expectedParameters[] = {
    { 0x63b2fd21, "Crossover Frequency 1", 0.0837079 },
    { 0x63b2fd22, "Crossover Frequency 2", 0.2214702 },
    { 0x63b2fd23, "Crossover Frequency 3", 0.4992487 },
    { 0x4b0f9f60, "Band 1 Active", 1.0 },
    { 0xb2f0cc3f, "Band 2 Active", 0.0 },
    { 0x1ad1f91e, "Band 3 Active", 0.0 },
    { 0x82b325fd, "Band 4 Active", 0.0 },
};

constexpr uint32_t crossover2 = 1, band3 = zenvar::firstBandSwitchIndex + 2, band4 = zenvar::firstBandSwitchIndex + 3;
} // namespace

TEST_F (ClapParametersTest, SevenParametersWithStableIdsNamesRangesAndDefaults)
{
    auto* instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getNumParameters(), (uint32_t) zenvar::numParameters) << "no bypass or other parameter added";

    for (uint32_t index = 0; index < (uint32_t) zenvar::numParameters; ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE (expected.name);
        const auto info = instance->getParameterInfo (index);

        EXPECT_EQ (info.id, expected.id);
        EXPECT_STREQ (info.name, expected.name);
        EXPECT_STREQ (info.module, "");
        EXPECT_EQ (info.min_value, 0.0);
        EXPECT_EQ (info.max_value, 1.0);
        EXPECT_NEAR (info.default_value, expected.defaultValue, 5.0e-8);
        EXPECT_EQ (instance->getParameterValue (index), info.default_value);

        // Automatable and continuous: the band switches take any value, from 0.5 up counting as on.
        EXPECT_EQ (info.flags, (clap_param_info_flags) CLAP_PARAM_IS_AUTOMATABLE);
    }
}

TEST_F (ClapParametersTest, ParameterValuesShowAndParseAsNormalisedNumbers)
{
    auto* instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto* params = instance->getExtension<clap_plugin_params> (CLAP_EXT_PARAMS);
    const auto crossover1 = instance->getParameterInfo (0);
    const auto band1 = instance->getParameterInfo (zenvar::firstBandSwitchIndex);

    char text[CLAP_NAME_SIZE] {};
    ASSERT_TRUE (params->value_to_text (instance->get(), crossover1.id, crossover1.default_value, text, sizeof (text)));
    EXPECT_STREQ (text, "0.0837079");
    ASSERT_TRUE (params->value_to_text (instance->get(), band1.id, 1.0, text, sizeof (text)));
    EXPECT_STREQ (text, "1.0000000");

    double value = -1.0;
    ASSERT_TRUE (params->text_to_value (instance->get(), crossover1.id, "0.25", &value));
    EXPECT_DOUBLE_EQ (value, 0.25);
}

TEST_F (ClapParametersTest, ParameterEventsInABlockTakeEffectAndAreNotEchoedBack)
{
    auto* instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->activate (48000.0, 256));

    ClapInputEvents events;
    events.addParameterValue (instance->getParameterInfo (crossover2), 0.35, 0);
    events.addParameterValue (instance->getParameterInfo (band3), 1.0, 100);
    // A host that keeps no cookies: the plug-in finds the parameter by its ID.
    events.addParameterValue (instance->getParameterInfo (band4).id, 0.7, 255);

    auto buffer = makeNoise (2, 256, 3);
    ClapOutputEvents output;
    EXPECT_EQ (instance->process (buffer, events, &output), CLAP_PROCESS_CONTINUE);

    EXPECT_NEAR (instance->getParameterValue (crossover2), 0.35, 1.0e-7);
    EXPECT_EQ (instance->getParameterValue (band3), 1.0);
    EXPECT_NEAR (instance->getParameterValue (band4), 0.7, 1.0e-7);
    EXPECT_EQ (output.getParameterValues().size(), 0u) << "values the host sent are not sent back to it";
    EXPECT_EQ (getHost (0).flushRequests, 0);
}

TEST_F (ClapParametersTest, ValuesOutsideTheRangeAreLimitedToItAndNaNIsIgnored)
{
    auto* instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->activate (48000.0, 256));

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();
    const auto before = instance->getParameterValues();

    struct Case
    {
        uint32_t index;
        double sent, expected;
    };

    // A NaN from a faulty host leaves the parameter as it was.
    const Case cases[] = {
        { 0, 1.5, 1.0 },
        { 1, -0.5, 0.0 },
        { 2, nan, before[2] },
        { band3, infinity, 1.0 },
        { band4, -infinity, 0.0 },
        { zenvar::firstBandSwitchIndex, nan, before[zenvar::firstBandSwitchIndex] },
    };

    ClapInputEvents events;

    for (const auto& c : cases)
        events.addParameterValue (instance->getParameterInfo (c.index), c.sent);

    auto buffer = makeNoise (2, 256, 4);
    instance->process (buffer, events);

    for (const auto& c : cases)
        EXPECT_EQ (instance->getParameterValue (c.index), c.expected) << "parameter " << c.index << " sent " << c.sent;

    for (int channel = 0; channel < 2; ++channel)
        for (int sample = 0; sample < 256; ++sample)
            ASSERT_TRUE (std::isfinite (buffer.getSample (channel, sample)));
}

TEST_F (ClapParametersTest, FlushAppliesHostValuesWhileNotProcessing)
{
    auto* instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // Inactive, as a host flushes when the user moves a control in its own parameter view.
    ClapInputEvents events;
    events.addParameterValue (instance->getParameterInfo (crossover2), 0.6);
    events.addParameterValue (instance->getParameterInfo (band4), 1.0);
    ClapOutputEvents output;
    instance->flush (events, output);

    EXPECT_NEAR (instance->getParameterValue (crossover2), 0.6, 1.0e-7);
    EXPECT_EQ (instance->getParameterValue (band4), 1.0);
    EXPECT_EQ (output.getParameterValues().size(), 0u);

    // The change is heard: with every band now on (band 1 was already) the audio passes untouched.
    ClapInputEvents moreBands;
    moreBands.addParameterValue (instance->getParameterInfo (zenvar::firstBandSwitchIndex + 1), 1.0);
    moreBands.addParameterValue (instance->getParameterInfo (band3), 1.0);
    instance->flush (moreBands, output);
    ASSERT_TRUE (instance->activate (44100.0, 128));

    const auto input = makeNoise (2, 128, 5);
    auto buffer = input;
    instance->process (buffer);

    for (int channel = 0; channel < 2; ++channel)
        for (int sample = 0; sample < 128; ++sample)
            ASSERT_EQ (buffer.getSample (channel, sample), input.getSample (channel, sample));
}

TEST_F (ClapParametersTest, ValuesThePluginChangesReachTheHostThroughFlushOrTheNextBlock)
{
    // A state load sets all seven parameters inside the plug-in; the host must hear of each.
    auto* source = createInstance();
    auto* instance = createInstance();
    ASSERT_TRUE (source != nullptr && instance != nullptr);

    ClapInputEvents changes;
    changes.addParameterValue (source->getParameterInfo (crossover2), 0.45);
    changes.addParameterValue (source->getParameterInfo (band3), 1.0);
    ClapOutputEvents ignored;
    source->flush (changes, ignored);
    const auto state = source->saveState();
    ASSERT_TRUE (state.has_value());

    for (const auto whileProcessing : { false, true })
    {
        SCOPED_TRACE (whileProcessing ? "reported with the next block" : "reported through flush");
        auto& host = getHost (1);
        host.flushRequests.store (0);

        if (whileProcessing)
        {
            ASSERT_TRUE (instance->activate (48000.0, 64));
        }

        ASSERT_TRUE (instance->loadState (*state));
        EXPECT_GT (host.flushRequests, 0) << "the plug-in asked the host to collect the changes";

        ClapOutputEvents output;

        if (whileProcessing)
        {
            auto buffer = makeNoise (2, 64, 6);
            instance->process (buffer, {}, &output);
        }
        else
        {
            instance->flush ({}, output);
        }

        // The last value reported for each parameter is the value it now has.
        std::map<clap_id, double> reported;

        for (const auto& [id, value] : output.getParameterValues())
            reported[id] = value;

        ASSERT_EQ (reported.size(), (size_t) zenvar::numParameters);

        for (uint32_t index = 0; index < (uint32_t) zenvar::numParameters; ++index)
            EXPECT_NEAR (reported[instance->getParameterInfo (index).id], instance->getParameterValue (index), 1.0e-7) << "parameter " << index;

        EXPECT_NEAR (instance->getParameterValue (crossover2), 0.45, 1.0e-6);
    }
}
