// The built bundle put through what strict hosts and validators do to a plug-in: many instances
// created and destroyed, prepares at every rate and block size in any order, hostile signals,
// automation from another thread, saved and damaged states, layout switches and repeated
// release and prepare.
//
// Non-finite input: a block with NaN or infinity in it may come out non-finite (or pass through
// untouched while all bands are on), but it leaves nothing behind: the next block sounds exactly
// as it would from a freshly prepared instance.

#include "reliability/ComponentState.h"
#include "reliability/SimulatedHost.h"
#include "support/BuiltBundle.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

using namespace zenvar::test;

namespace
{
using Instance = std::unique_ptr<juce::AudioPluginInstance>;
using BandPattern = std::array<bool, 4>;

constexpr int numParameters = 7;
// The parameters run from index 0 to numParameters - 1, and band b (counting from 0) has its
// switch at firstBandSwitch + b. Band 4's switch is therefore index 6, the last parameter.
constexpr int firstBandSwitch = 3;

// Each test gets its own fixture, so the format, the description and the Random seeded with 1234
// are new every time, and the noise repeats from run to run.
class HostConformanceTest : public ::testing::Test
{
protected:
    // An ASSERT failing here ends the test before its body runs, so no test body has to deal with
    // a missing description.
    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> found;
        const auto bundle = getBuiltBundleForHosting();
        format.findAllTypesForFile (found, bundle);
        // Streaming the bundle path shows which file was scanned when the count is not exactly
        // one.
        ASSERT_EQ (found.size(), 1) << bundle;
        description = *found[0];
    }

    // Uses EXPECT_NE rather than ASSERT_NE because gtest's ASSERT macros only compile in functions
    // returning void. The result may be null, and every caller checks it.
    Instance createInstance()
    {
        juce::String error;
        // The instance is created with a rate and block size, but it is not prepared: callers that
        // process must call prepareToPlay first.
        auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    /** A new instance, switched to `numChannels` channels, its bands set and prepared. */
    Instance createPrepared (const BandPattern& bands, double sampleRate = 48000.0, int numChannels = 2)
    {
        auto instance = createInstance();

        if (instance != nullptr)
        {
            // The layout is set before the bands and before prepareToPlay, matching the order a
            // host uses.
            EXPECT_TRUE (instance->setBusesLayout (makeLayout (numChannels)));
            setBands (*instance, bands);
            // 4096 is the largest block this instance is prepared for; tests send shorter blocks
            // or prepare again.
            instance->prepareToPlay (sampleRate, 4096);
        }

        return instance;
    }

    // value is normalised to 0..1. index is not range-checked, so it must be below numParameters.
    static void setParameter (juce::AudioPluginInstance& instance, int index, float value)
    {
        instance.getParameters()[index]->setValueNotifyingHost (value);
    }

    static float getParameter (juce::AudioPluginInstance& instance, int index)
    {
        return instance.getParameters()[index]->getValue();
    }

    static void setBands (juce::AudioPluginInstance& instance, const BandPattern& bands)
    {
        // true becomes 1.0 and false becomes 0.0, the two ends of a switch's normalised range.
        for (int band = 0; band < 4; ++band)
            setParameter (instance, firstBandSwitch + band, bands[(size_t) band] ? 1.0f : 0.0f);
    }

    // Processes a copy, so the caller's input stays untouched and the same buffer can be fed to a
    // second instance for a bit-for-bit comparison. The MIDI buffer is always empty.
    static juce::AudioBuffer<float> process (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input)
    {
        auto buffer = input;
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
        return buffer;
    }

    // Draws from the fixture's shared Random, so each call advances it and consecutive calls give
    // different noise.
    static juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, juce::Random& random)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        fillWithNoise (buffer, numSamples, random);
        return buffer;
    }

    // Returns the largest absolute sample over all channels. A silent or empty buffer gives 0.
    static float getPeak (const juce::AudioBuffer<float>& buffer)
    {
        auto peak = 0.0f;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            peak = std::max (peak, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));

        return peak;
    }

    // Compares exact float values, not within a tolerance. A NaN sample never equals itself and so
    // fails. An ASSERT here returns only from this helper, and the calling test goes on.
    static void expectIdentical (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
    {
        ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
        ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());

        for (int channel = 0; channel < actual.getNumChannels(); ++channel)
            for (int sample = 0; sample < actual.getNumSamples(); ++sample)
                ASSERT_EQ (actual.getSample (channel, sample), expected.getSample (channel, sample))
                    << "channel " << channel << ", sample " << sample;
    }

    // NaN fails std::isfinite, and so does infinity, so a non-finite value is reported even though
    // it also fails the range checks.
    static void expectParametersInRange (juce::AudioPluginInstance& instance)
    {
        for (int index = 0; index < numParameters; ++index)
        {
            const auto value = getParameter (instance, index);
            EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << "parameter " << index << ": " << value;
        }
    }

    // JUCE must be initialised before the plug-in format is built and shut down after it is
    // destroyed. Members are constructed in declaration order and destroyed in reverse, so this
    // line must stay first.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    juce::Random random { 1234 };
};

// Returns the index (from 0) of the single band whose switch reads at least 0.5, -1 if none does,
// or -2 if more than one does.
int getOnlyBandOn (juce::AudioPluginInstance& instance)
{
    int bandOn = -1;

    for (int band = 0; band < 4; ++band)
    {
        if (instance.getParameters()[firstBandSwitch + band]->getValue() >= 0.5f)
        {
            // A second band that is on ends the search at once, so -2 never depends on the bands
            // that follow.
            if (bandOn >= 0)
                return -2;

            bandOn = band;
        }
    }

    return bandOn;
}
} // namespace

//==============================================================================
TEST_F (HostConformanceTest, CreatingAndDestroyingInAnyOrderKeepsTheStartingBandsRight)
{
    // All live instances are in link group 0, so a new one starts on band (number of them mod 4) + 1:
    // a destroyed instance that stayed registered, or a stale slot, would shift that.
    std::vector<Instance> live;

    // The loop runs 120 random steps, and the Random seeded with 1234 makes the sequence the same
    // each run.
    for (int step = 0; step < 120; ++step)
    {
        // An instance is added when fewer than 6 are live, always if none are and otherwise with
        // chance 2 in 3. With 6 live the step always removes one, so the erase branch never sees
        // an empty vector.
        if (live.size() < 6 && (live.empty() || random.nextInt (3) != 0))
        {
            // The expected band is computed before the push. With 5 live instances, 5 % 4 = 1, so
            // the new one must have only band index 1 (band 2) on.
            const auto expectedBand = (int) live.size() % 4;
            live.push_back (createInstance());
            ASSERT_NE (live.back(), nullptr);
            ASSERT_EQ (getOnlyBandOn (*live.back()), expectedBand) << "step " << step;
        }
        else
        {
            // The position is random, so middle instances are destroyed as well as the newest one;
            // the unique_ptr destroys the instance on erase.
            live.erase (live.begin() + random.nextInt ((int) live.size()));
        }
    }
}

TEST_F (HostConformanceTest, PreparesAtEveryCommonRateAndBlockSizeInAnyOrder)
{
    // 8 rates times 12 block sizes give 96 settings.
    const double rates[] = { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const int blockSizes[] = { 1, 16, 32, 64, 128, 256, 441, 480, 512, 1024, 2048, 4096 };
    std::vector<std::pair<double, int>> settings;

    for (auto rate : rates)
        for (auto blockSize : blockSizes)
            settings.emplace_back (rate, blockSize);

    // The fixed seed 7 mixes the order, so rates go up and down between prepares yet the sequence
    // is the same each run.
    std::shuffle (settings.begin(), settings.end(), std::mt19937 (7));

    auto instance = createPrepared ({ true, false, true, false });
    ASSERT_NE (instance, nullptr);

    for (const auto& [rate, blockSize] : settings)
    {
        SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (blockSize) + " samples");
        // The instance is prepared again without releaseResources, as some hosts do.
        instance->prepareToPlay (rate, blockSize);

        // A host may send any block up to the prepared size.
        for (auto numSamples : { blockSize, 1 + random.nextInt (blockSize), 1 })
        {
            // Each setting gets a full block, a random length from 1 to blockSize, and a single
            // sample. For blockSize 1, nextInt (1) is 0, so all three blocks are 1 sample.
            const auto output = process (*instance, makeNoise (2, numSamples, random));
            ASSERT_TRUE (isFinite (output, numSamples));
            // 8.0 is the upper limit allowed on the peak for this noise input.
            ASSERT_LT (getPeak (output), 8.0f);
        }
    }

    // Whatever came before, a change of rate starts from clean filters.
    instance->prepareToPlay (44100.0, 512);
    // Preparing at 44100 first makes this call a rate change even if the shuffle ended on 48000.
    instance->prepareToPlay (48000.0, 512);
    // The fresh instance has the same bands and rate and has processed nothing, so the outputs can
    // only match if the rate change cleared all history.
    auto fresh = createPrepared ({ true, false, true, false });
    const auto input = makeNoise (2, 512, random);
    expectIdentical (process (*instance, input), process (*fresh, input));
}

TEST_F (HostConformanceTest, SilenceStaysSilentAndDenormalRangeInputGivesNoDenormals)
{
    auto instance = createPrepared ({ true, false, true, false });
    ASSERT_NE (instance, nullptr);

    // A cleared buffer must give a peak of exactly 0, not merely a small one.
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    const auto silent = process (*instance, silence);
    EXPECT_EQ (getPeak (silent), 0.0f);

    // The same buffer is refilled on each of the 20 blocks.
    juce::AudioBuffer<float> tiny (2, 512);

    for (int block = 0; block < 20; ++block)
    {
        // Each sample is uniform in (-1, 1) times FLT_MIN times 2^-k, with k from 0 to 23. k = 0
        // gives values just under the smallest normal float, and k = 23 reaches the smallest
        // subnormal, where many products round to zero.
        for (int channel = 0; channel < 2; ++channel)
            for (int sample = 0; sample < tiny.getNumSamples(); ++sample)
                tiny.setSample (channel, sample, (random.nextFloat() * 2.0f - 1.0f) * FLT_MIN * std::pow (2.0f, -(float) random.nextInt (24)));

        const auto output = process (*instance, tiny);

        for (int channel = 0; channel < 2; ++channel)
            for (int sample = 0; sample < output.getNumSamples(); ++sample)
            {
                const auto value = output.getSample (channel, sample);
                // Zero is FP_ZERO, not FP_SUBNORMAL, so outputs that flush to zero pass.
                ASSERT_TRUE (std::isfinite (value) && std::fpclassify (value) != FP_SUBNORMAL)
                    << "block " << block << ", channel " << channel << ", sample " << sample << ": " << value;
            }
    }

    // After 20 blocks of tiny input, ordinary noise must still come out finite.
    EXPECT_TRUE (isFinite (process (*instance, makeNoise (2, 512, random)), 512));
}

TEST_F (HostConformanceTest, NonFiniteInputLeavesNothingBehind)
{
    struct BadBlock
    {
        const char* name;
        float value;
        int channel; // -1: both
        // The range firstSample to firstSample + numSamples must lie within the 512-sample block
        // used below.
        int firstSample, numSamples;
    };

    // The FLT_MAX case is finite input at the edge of the float range rather than NaN or infinity.
    const BadBlock badBlocks[] = {
        { "NaN at the first sample of the left channel", std::numeric_limits<float>::quiet_NaN(), 0, 0, 1 },
        { "+inf in the middle of both channels", std::numeric_limits<float>::infinity(), -1, 200, 1 },
        { "-inf at the last sample of the right channel", -std::numeric_limits<float>::infinity(), 1, 511, 1 },
        { "a whole block of NaN", std::numeric_limits<float>::quiet_NaN(), -1, 0, 512 },
        { "the largest finite values", FLT_MAX, -1, 100, 50 },
    };

    struct BandSetting
    {
        const char* name;
        BandPattern duringBadBlock, afterwards;
    };

    // In the last two cases the bands change after the bad block, so a band that was off during it
    // is switched on afterwards.
    const BandSetting bandSettings[] = {
        { "band 1", { true, false, false, false }, { true, false, false, false } },
        { "bands 2 and 4", { false, true, false, true }, { false, true, false, true } },
        { "all bands on, then band 3 off", { true, true, true, true }, { true, true, false, true } },
        { "all bands off, then band 2 on", { false, false, false, false }, { false, true, false, false } },
    };

    // The 5 bad blocks times 4 band settings give 20 runs, each with its own instances.
    for (const auto& bad : badBlocks)
    {
        for (const auto& bands : bandSettings)
        {
            SCOPED_TRACE (juce::String (bad.name) + ", " + bands.name);

            auto instance = createPrepared (bands.duringBadBlock);
            ASSERT_NE (instance, nullptr);
            // One clean block first gives the instance history before the bad block arrives.
            process (*instance, makeNoise (2, 512, random));

            auto input = makeNoise (2, 512, random);

            for (int channel = 0; channel < 2; ++channel)
                if (bad.channel < 0 || bad.channel == channel)
                    for (int sample = bad.firstSample; sample < bad.firstSample + bad.numSamples; ++sample)
                        input.setSample (channel, sample, bad.value);

            // The bad block's output is discarded, since it may be non-finite.
            process (*instance, input);

            setBands (*instance, bands.afterwards);
            // The fresh instance never saw the warm-up or bad block, so identical output shows the
            // bad block left no history behind.
            auto fresh = createPrepared (bands.afterwards);
            ASSERT_NE (fresh, nullptr);

            // Both instances get the same input on each of three blocks, so their histories stay
            // in step.
            for (int block = 0; block < 3; ++block)
            {
                const auto clean = makeNoise (2, 512, random);
                const auto output = process (*instance, clean);
                ASSERT_TRUE (isFinite (output, 512)) << "block " << block << " after the bad one";
                expectIdentical (output, process (*fresh, clean));
            }
        }
    }
}

TEST_F (HostConformanceTest, AutomationFromAnotherThreadWhileProcessingKeepsTheOutputFinite)
{
    auto instance = createPrepared ({ true, false, true, false }, 48000.0);
    ASSERT_NE (instance, nullptr);
    // Preparing again for a maximum of 256 matches the block lengths of 1 to 256 drawn below.
    instance->prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> numChanges { 0 };

    std::thread automation ([&]
                            {
                                juce::Random automationRandom (99);

                                while (! stop.load())
                                {
                                    const auto index = automationRandom.nextInt (numParameters);
                                    // One value in eight is exactly 0 or 1, the ends of the range;
                                    // the rest are uniform in [0, 1).
                                    const auto value = automationRandom.nextInt (8) == 0 ? (float) automationRandom.nextInt (2)
                                                                                         : automationRandom.nextFloat();
                                    // The value is written from this thread while processBlock
                                    // runs on the test thread.
                                    instance->getParameters()[index]->setValueNotifyingHost (value);
                                    numChanges.fetch_add (1);
                                }
                            });

    // Non-finite blocks are counted rather than asserted in the loop, so the thread is always
    // stopped and joined. Leaving the test with a joinable std::thread would call std::terminate.
    auto numNonFiniteBlocks = 0;
    auto lastNumChanges = 0;

    for (int block = 0; block < 1000; ++block)
    {
        // Each block waits for fresh automation, so every block runs with changes in flight.
        while (numChanges.load() == lastNumChanges)
            std::this_thread::yield();

        // Changes made after this load can still land during the processBlock call below.
        lastNumChanges = numChanges.load();
        const auto numSamples = 1 + random.nextInt (256);

        if (! isFinite (process (*instance, makeNoise (2, numSamples, random)), numSamples))
            ++numNonFiniteBlocks;
    }

    // Stop must be set before join, or the thread never leaves its loop.
    stop.store (true);
    automation.join();

    EXPECT_EQ (numNonFiniteBlocks, 0);
    expectParametersInRange (*instance);
}

TEST_F (HostConformanceTest, SavedStateRestoresBitForBitInAnotherInstanceAndGroup)
{
    auto original = createInstance();
    ASSERT_NE (original, nullptr);

    // One value per parameter index. The band switches, indices 3 to 6, get 0, 1, 0.7 and 0, so
    // one switch sits between its two ends.
    const float values[] = { 0.05f, 0.4f, 0.9f, 0.0f, 1.0f, 0.7f, 0.0f };

    for (int index = 0; index < numParameters; ++index)
        setParameter (*original, index, values[index]);

    // Into link group 3 through its own state, as a restored project would put it.
    auto processorState = getProcessorState (*original);
    // The size is checked before byte 0 is overwritten.
    ASSERT_EQ (processorState.getSize(), processorStateSize);
    // Byte 0 is the lowest byte of the group field, which the damaged-state test reads back as a
    // little-endian int.
    processorState[0] = 3;
    // The processor bytes are wrapped in a bank, the form a host hands back.
    setComponentState (*original, wrapInBank (processorState));

    const auto saved = getComponentState (*original);
    const auto savedProcessorState = getProcessorState (*original);
    // Exact equality shows the group and all parameter values survived the load and save.
    ASSERT_EQ (savedProcessorState, processorState);

    for (int copy = 0; copy < 3; ++copy)
    {
        auto restored = createInstance();
        ASSERT_NE (restored, nullptr);
        // The same saved state goes into three new instances, so several end up in group 3
        // together.
        setComponentState (*restored, saved);

        EXPECT_EQ (getProcessorState (*restored), savedProcessorState) << "copy " << copy;
        expectParametersInRange (*restored);
    }
}

TEST_F (HostConformanceTest, DamagedStatesLeaveAWorkingInstance)
{
    // memcpy carries the float's bit pattern into an integer without breaking aliasing rules.
    auto field = [] (float value)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    };

    // Each field is written as 4 bytes by writeInt, and the cast keeps the bits of values such as
    // (juce::uint32) -5.
    auto makeBlock = [] (std::initializer_list<juce::uint32> fields)
    {
        juce::MemoryOutputStream stream;

        for (auto value : fields)
            stream.writeInt ((int) value);

        return stream.getMemoryBlock();
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    struct DamagedState
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    // A complete processor state, going by the reads below, is an int group followed by 8 floats.
    // Some entries here are shorter or out of range in each field.
    const DamagedState damagedStates[] = {
        { "three bytes", juce::MemoryBlock ("\x01\x02\x03", 3) },
        { "group and two crossovers only", makeBlock ({ 2, field (500.0f), field (900.0f) }) },
        { "NaN everywhere", makeBlock ({ 0, field (nan), field (nan), field (nan), field (nan), field (nan), field (nan), field (nan), field (nan) }) },
        { "infinities everywhere", makeBlock ({ 1, field (inf), field (-inf), field (inf), field (inf), field (-inf), field (inf), field (inf), field (inf) }) },
        { "negative group and frequencies", makeBlock ({ (juce::uint32) -5, field (-100.0f), field (-0.0f), field (10.0f), field (-1.0f), field (2.0f), field (0.5f), field (1.0f), field (0.0f) }) },
        { "huge group and zoom", makeBlock ({ 0x7fffffff, field (1.0e30f), field (3.0e38f), field (20001.0f), field (1.0f), field (1.0f), field (1.0f), field (1.0f), field (1.0e30f) }) },
        { "all bits set", juce::MemoryBlock (std::vector<char> (100, (char) 0xff).data(), 100) },
    };

    for (const auto& damaged : damagedStates)
    {
        // Every damaged state is loaded both inside a bank and bare, so 7 cases make 14 runs.
        for (auto inBank : { true, false })
        {
            // A host hands back what the plug-in wrote (a bank); a damaged project may hold anything.
            SCOPED_TRACE (juce::String (damaged.name) + (inBank ? ", in a bank" : ", bare"));
            auto instance = createInstance();
            ASSERT_NE (instance, nullptr);

            setComponentState (*instance, inBank ? wrapInBank (damaged.bytes) : damaged.bytes);
            expectParametersInRange (*instance);

            // Preparing and processing after the load shows the instance still works, not just
            // that its parameters read back in range.
            instance->prepareToPlay (44100.0, 512);
            EXPECT_TRUE (isFinite (process (*instance, makeNoise (2, 512, random)), 512));

            // What it saves afterwards is a sound state: a known group, crossovers in range, zoom >= 1.
            const auto saved = getProcessorState (*instance);
            ASSERT_EQ (saved.getSize(), processorStateSize);
            juce::MemoryInputStream stream (saved, false);
            const auto group = stream.readInt();
            EXPECT_TRUE (group >= 0 && group < 8) << group;

            for (int index = 0; index < 8; ++index)
            {
                const auto value = stream.readFloat();
                // Fields 0 to 2 (crossovers) must be 20 to 20000 Hz, 3 to 6 must be 0 to 1, and 7
                // (zoom) must be at least 1. For example, the 20001 Hz crossover must come back no
                // higher than 20000. NaN fails every comparison here, and infinity exceeds
                // FLT_MAX.
                const auto [low, high] = index < 3 ? std::pair (20.0f, 20000.0f) : index < 7 ? std::pair (0.0f, 1.0f) : std::pair (1.0f, FLT_MAX);
                // The field number shown is index + 1 because field 0 is the group.
                EXPECT_TRUE (value >= low && value <= high) << "field " << index + 1 << ": " << value;
            }
        }
    }
}

TEST_F (HostConformanceTest, MonoMatchesEachChannelOfStereoAcrossLayoutSwitches)
{
    const BandPattern bands { false, true, false, true };
    // Both instances are at the same rate with the same bands, so the only difference is the
    // layout.
    auto first = createPrepared (bands, 44100.0, 1);
    auto second = createPrepared (bands, 44100.0, 2);
    ASSERT_TRUE (first != nullptr && second != nullptr);

    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));

        // One of the two instances is mono in every round, and they swap layouts each round.
        auto& mono = round % 2 == 0 ? *first : *second;
        auto& stereo = round % 2 == 0 ? *second : *first;

        for (int block = 0; block < 4; ++block)
        {
            const auto numSamples = 1 + random.nextInt (512);
            // The single noise channel is copied into both stereo channels, so stereo channel 0
            // gets exactly the mono input.
            const auto signal = makeNoise (1, numSamples, random);
            juce::AudioBuffer<float> both (2, numSamples);
            both.copyFrom (0, 0, signal, 0, 0, numSamples);
            both.copyFrom (1, 0, signal, 0, 0, numSamples);

            const auto monoOut = process (mono, signal);
            const auto stereoOut = process (stereo, both);
            ASSERT_TRUE (isFinite (monoOut, numSamples) && isFinite (stereoOut, numSamples));
            // A non-zero peak ensures the equality check below compares real signal, not two
            // silences.
            ASSERT_GT (getPeak (monoOut), 0.0f);

            // Channel 0 has the same history in both, whatever the layouts were before.
            for (int sample = 0; sample < numSamples; ++sample)
                ASSERT_EQ (monoOut.getSample (0, sample), stereoOut.getSample (0, sample)) << "sample " << sample;
        }

        for (auto* instance : { first.get(), second.get() })
        {
            instance->releaseResources();
            // The instance that was mono this round becomes stereo, and the other becomes mono.
            ASSERT_TRUE (instance->setBusesLayout (makeLayout (instance == &mono ? 2 : 1)));
            // Release, then layout change, then prepare: a host changes layout only between these
            // calls.
            instance->prepareToPlay (44100.0, 512);
        }
    }
}

TEST_F (HostConformanceTest, ReleaseAndPrepareAtTheSameRateLeaveTheSoundUnchanged)
{
    const BandPattern bands { true, false, false, true };
    auto restarted = createPrepared (bands);
    auto untouched = createPrepared (bands);
    ASSERT_TRUE (restarted != nullptr && untouched != nullptr);

    for (int block = 0; block < 40; ++block)
    {
        SCOPED_TRACE ("block " + juce::String (block));

        // Two blocks in three release first; every third block prepares without releasing.
        if (block % 3 != 2)
            restarted->releaseResources();

        // The maximum block alternates between 4096 and 256, while every block is 256 samples.
        // untouched is never prepared again, so identical output means a prepare at the same rate
        // keeps the history, unlike the rate change at 212.
        restarted->prepareToPlay (48000.0, block % 2 == 0 ? 4096 : 256);

        const auto input = makeNoise (2, 256, random);
        expectIdentical (process (*restarted, input), process (*untouched, input));
    }
}

TEST_F (HostConformanceTest, EditorOpensAndClosesRepeatedlyAroundProcessingAndStateChanges)
{
    auto instance = createPrepared ({ true, true, false, false });
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    // The state is captured once. Reloading it each round undoes the previous round's random
    // parameter change.
    const auto state = getComponentState (*instance);

    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        // The unique_ptr deletes the editor at the end of each round, so each round opens a new
        // editor.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_GT (editor->getWidth(), 0);

        EXPECT_TRUE (isFinite (process (*instance, makeNoise (2, 512, random)), 512));
        // The state load and parameter change happen while the editor is open.
        setComponentState (*instance, state);
        setParameter (*instance, random.nextInt (numParameters), random.nextFloat());
        EXPECT_TRUE (isFinite (process (*instance, makeNoise (2, 512, random)), 512));
    }

    // After ten rounds of loads and random changes, every parameter must still be in range.
    expectParametersInRange (*instance);
}
