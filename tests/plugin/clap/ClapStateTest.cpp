// Saved state through the CLAP state extension: the instance's own 36-byte block, restored into
// another instance exactly, and damaged bytes or failing streams taken without a crash, leaving
// an instance that still works.

#include "ClapHostedTest.h"
#include "ClapStreams.h"
#include "SavedStateBytes.h"

#include "engine/parameters/CrossoverParameters.h"
#include "support/NoiseBuffer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace zenvar::test;

using ClapStateTest = ClapHostedTest;
using Bytes = SavedStateBytes;

namespace
{
/** Sets parameters through flush, as a host does from its own controls. */
void setParameters (ClapPluginInstance& instance, const std::vector<double>& values)
{
    ClapInputEvents events;

    for (uint32_t index = 0; index < values.size(); ++index)
        events.addParameterValue (instance.getParameterInfo (index), values[index]);

    ClapOutputEvents ignored;
    instance.flush (events, ignored);
}

/** After any load, good or bad: every value a host can read is a valid normalised value, the
    instance saves a well-formed block again, and it processes noise into finite audio. */
void expectWorkingInstance (ClapPluginInstance& instance)
{
    for (const auto value : instance.getParameterValues())
        EXPECT_TRUE (value >= 0.0 && value <= 1.0) << value;

    const auto saved = instance.saveState();
    ASSERT_TRUE (saved.has_value());
    ASSERT_EQ (saved->size(), Bytes::size);
    const auto group = Bytes::readInt (*saved, Bytes::linkGroupOffset);
    EXPECT_TRUE (group >= 0 && group < 8) << "link group " << group;

    for (size_t offset = Bytes::parameterOffset (0); offset < Bytes::size; offset += 4)
        EXPECT_TRUE (std::isfinite (Bytes::readFloat (*saved, offset))) << "field at " << offset;

    ASSERT_TRUE (instance.activate (44100.0, 256));
    auto buffer = makeNoise (2, 256, 11);
    instance.process (buffer);

    for (int channel = 0; channel < 2; ++channel)
        for (int sample = 0; sample < 256; ++sample)
            ASSERT_TRUE (std::isfinite (buffer.getSample (channel, sample)));

    instance.deactivate();
}
} // namespace

TEST_F (ClapStateTest, StateIsTheInstancesOwnBlockOfLinkGroupValuesAndZoom)
{
    auto* instance = createInstance();
    ASSERT_NE (instance, nullptr);
    setParameters (*instance, { 0.1, 0.3, 0.8, 0.0, 1.0, 0.7, 0.0 });

    const auto saved = instance->saveState();
    ASSERT_TRUE (saved.has_value());
    ASSERT_EQ (saved->size(), Bytes::size) << "no wrapper data around the plug-in's own block";

    EXPECT_EQ (Bytes::readInt (*saved, Bytes::linkGroupOffset), 0) << "link group";

    for (uint32_t index = 0; index < (uint32_t) zenvar::numParameters; ++index)
    {
        const auto value = (float) instance->getParameterValue (index);
        const auto stored = index < (uint32_t) zenvar::numCrossovers ? zenvar::normalisedToFrequency (value) : value;
        EXPECT_EQ (Bytes::readFloat (*saved, Bytes::parameterOffset (index)), stored) << "parameter " << index;
    }

    EXPECT_EQ (Bytes::readFloat (*saved, Bytes::zoomFactorOffset), 1.0f) << "zoom factor";
}

TEST_F (ClapStateTest, StateRestoresIntoAnotherInstanceExactly)
{
    auto* saved = createInstance();
    auto* restored = createInstance();
    ASSERT_TRUE (saved != nullptr && restored != nullptr);
    setParameters (*saved, { 0.12, 0.34, 0.81, 1.0, 0.0, 1.0, 0.6 });

    const auto state = saved->saveState();
    ASSERT_TRUE (state.has_value());

    // In small pieces, as hosts that stream from disk hand it over.
    ClapMemoryInputStream stream (*state, 3);
    ASSERT_TRUE (restored->loadState (stream.get()));

    // Crossovers travel in Hz and come back to the same normalised values; the rest is exact.
    const auto savedValues = saved->getParameterValues();
    const auto restoredValues = restored->getParameterValues();

    for (size_t index = 0; index < savedValues.size(); ++index)
        EXPECT_NEAR (restoredValues[index], savedValues[index], 1.0e-6) << "parameter " << index;

    EXPECT_EQ (restored->saveState(), state) << "saving again gives the same bytes";
}

// A validator's strictest run, in CLAP terms: audio at three rates and five block sizes, every
// parameter set to five random values in a row outside processing (reading its value and text
// back), then for each parameter a random value and the state saved before loaded again. Every
// parameter must then read what the state holds.
TEST_F (ClapStateTest, AfterAStateIsLoadedEveryParameterReadsWhatTheStateHolds)
{
    auto* instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto* params = instance->getExtension<clap_plugin_params> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);
    std::mt19937 random (33);
    std::uniform_real_distribution<double> anyValue (0.0, 1.0);

    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (const auto blockSize : { 64, 128, 256, 512, 1024 })
        {
            ASSERT_TRUE (instance->activate (sampleRate, (uint32_t) blockSize));

            for (int block = 0; block < 10; ++block)
            {
                auto buffer = makeNoise (2, blockSize, block);
                instance->process (buffer);
            }

            instance->deactivate();
        }

    const auto numParameters = instance->getNumParameters();

    for (uint32_t index = 0; index < numParameters; ++index)
        for (int repeat = 0; repeat < 5; ++repeat)
        {
            const auto value = anyValue (random);
            ClapInputEvents events;
            events.addParameterValue (instance->getParameterInfo (index), value);
            ClapOutputEvents ignored;
            instance->flush (events, ignored);
            EXPECT_NEAR (instance->getParameterValue (index), value, 1.0e-6);

            char text[256] {};
            EXPECT_TRUE (params->value_to_text (instance->get(), instance->getParameterInfo (index).id, value, text, sizeof (text)));
        }

    const auto state = instance->saveState();
    ASSERT_TRUE (state.has_value());
    const auto saved = instance->getParameterValues();

    for (uint32_t changed = 0; changed < numParameters; ++changed)
    {
        ClapInputEvents events;
        events.addParameterValue (instance->getParameterInfo (changed), anyValue (random));
        ClapOutputEvents ignored;
        instance->flush (events, ignored);
        ASSERT_TRUE (instance->loadState (*state));

        const auto values = instance->getParameterValues();

        for (size_t index = 0; index < values.size(); ++index)
            EXPECT_NEAR (values[index], saved[index], 1.0e-6) << "parameter " << index << " after parameter " << changed << " was changed";
    }
}

TEST_F (ClapStateTest, StateMovesTheInstanceToItsSavedLinkGroup)
{
    auto* first = createInstance();
    auto* staying = createInstance();
    auto* moved = createInstance();
    ASSERT_TRUE (first != nullptr && staying != nullptr && moved != nullptr);

    auto state = *moved->saveState();
    Bytes::writeInt (state, Bytes::linkGroupOffset, 3);
    ASSERT_TRUE (moved->loadState (state));
    EXPECT_EQ (Bytes::readInt (*moved->saveState(), Bytes::linkGroupOffset), 3);
    const auto movedCrossover = moved->getParameterValue (1);

    // A crossover moved in the first instance reaches the one still in group 0, not the moved one.
    ASSERT_TRUE (first->activate (48000.0, 64));
    ClapInputEvents events;
    events.addParameterValue (first->getParameterInfo (1), 0.5);
    auto buffer = makeNoise (2, 64, 1);
    first->process (buffer, events);

    EXPECT_NEAR (staying->getParameterValue (1), 0.5, 1.0e-7);
    EXPECT_EQ (moved->getParameterValue (1), movedCrossover);
}

TEST_F (ClapStateTest, DamagedStateBytesAreTakenWithoutHarm)
{
    auto* source = createInstance();
    ASSERT_NE (source, nullptr);
    const auto good = *source->saveState();
    destroyInstance (source);

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    struct Case
    {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };

    std::vector<Case> cases;

    // Every truncation of a good block, down to a single byte.
    for (size_t length = 1; length < Bytes::size; ++length)
        cases.push_back ({ "the first " + std::to_string (length) + " bytes", { good.begin(), good.begin() + (long) length } });

    auto withField = [&] (size_t offset, float value)
    {
        auto bytes = good;
        Bytes::writeFloat (bytes, offset, value);
        return bytes;
    };

    auto withGroup = [&] (std::int32_t group)
    {
        auto bytes = good;
        Bytes::writeInt (bytes, Bytes::linkGroupOffset, group);
        return bytes;
    };

    for (size_t offset = Bytes::parameterOffset (0); offset < Bytes::size; offset += 4)
        for (const auto value : { nan, infinity, -infinity, -1.0e30f, 1.0e30f, -0.0f })
            cases.push_back ({ "field at " + std::to_string (offset) + " set to " + std::to_string (value), withField (offset, value) });

    for (const auto group : { -1, 8, 1000, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min() })
        cases.push_back ({ "link group " + std::to_string (group), withGroup (group) });

    auto longer = good;
    longer.resize (4096, 0xff);
    cases.push_back ({ "4096 bytes", longer });

    std::mt19937 random (20240229);

    for (int i = 0; i < 20; ++i)
    {
        std::vector<std::uint8_t> noise ((size_t) std::uniform_int_distribution<int> (1, 80) (random));

        for (auto& byte : noise)
            byte = (std::uint8_t) std::uniform_int_distribution<int> (0, 255) (random);

        cases.push_back ({ "random bytes, case " + std::to_string (i), noise });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* instance = createInstance();
        ASSERT_NE (instance, nullptr);

        EXPECT_TRUE (instance->loadState (c.bytes));
        expectWorkingInstance (*instance);
        destroyInstance (instance);
    }
}

TEST_F (ClapStateTest, EmptyOrFailingStateStreamsAreRefusedAndChangeNothing)
{
    auto* source = createInstance();
    ASSERT_NE (source, nullptr);
    setParameters (*source, { 0.4, 0.5, 0.6, 1.0, 1.0, 0.0, 0.0 });
    const auto good = *source->saveState();

    struct Case
    {
        const char* name;
        size_t failAfter;
        size_t available;
    };

    const Case cases[] = {
        { "nothing to read", std::numeric_limits<size_t>::max(), 0 },
        { "a read error before the first byte", 0, Bytes::size },
        { "a read error after 20 bytes", 20, Bytes::size },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* instance = createInstance();
        ASSERT_NE (instance, nullptr);
        const auto before = instance->saveState();

        ClapMemoryInputStream stream ({ good.begin(), good.begin() + (long) c.available }, 7, c.failAfter);
        EXPECT_FALSE (instance->loadState (stream.get()));
        EXPECT_EQ (instance->saveState(), before);
        expectWorkingInstance (*instance);
        destroyInstance (instance);
    }
}
