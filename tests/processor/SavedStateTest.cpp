/*
 * Tests the processor's `getStateInformation` and `setStateInformation` against the 36-byte block,
 * then `zenvar::SavedState`'s byte layout on its own. `makeBlock` writes each 32-bit field with
 * `juce::MemoryOutputStream::writeInt`, little-endian, so a block can be given as raw field bits,
 * with `bitsOf` supplying a float's bits. The processor tests create processors through the
 * fixture's `Instances`, where they can share link groups. The layout tests compare `toBytes` and
 * `fromBytes` with a block written out by hand.
 */
#include "engine/parameters/SavedState.h"
#include "support/ZenvarTestSupport.h"

#include <cstring>

using namespace zenvar;
using namespace zenvar::test;

namespace
{
struct SavedStateTest : public ::testing::Test
{
    // Members are built in order, so JUCE is initialised before `instances` creates any processor
    // and is shut down after it.
    juce::ScopedJuceInitialiser_GUI juce;
    Instances instances;
};

juce::MemoryBlock makeBlock (std::initializer_list<juce::uint32> fields)
{
    juce::MemoryOutputStream stream;

    for (auto field : fields)
        stream.writeInt ((int) field);

    return stream.getMemoryBlock();
}

// `memcpy` keeps the float's exact bit pattern, NaN payloads included.
juce::uint32 bitsOf (float value)
{
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

void load (ZenvarAudioProcessor& processor, const juce::MemoryBlock& block, size_t numBytes)
{
    // `numBytes` may be less than the block's size, so a test can load a prefix; the cast fits
    // `setStateInformation`'s `int` size.
    processor.setStateInformation (block.getData(), (int) numBytes);
}

void load (ZenvarAudioProcessor& processor, const juce::MemoryBlock& block)
{
    load (processor, block, block.getSize());
}
} // namespace

TEST_F (SavedStateTest, FreshFirstInstanceWritesTheKnownBytes)
{
    auto& processor = instances.create();
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // The default output of a fresh instance, fixed byte for byte, so any change in defaults or
    // layout fails here.
    const unsigned char expected[] = {
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x43, 0x01, 0x00, 0x7a, 0x44,
        0x00, 0x40, 0x9c, 0x45, 0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3f
    };

    ASSERT_EQ (state.getSize(), sizeof (expected));
    EXPECT_EQ (std::memcmp (state.getData(), expected, sizeof (expected)), 0);
}

TEST_F (SavedStateTest, WritingAppendsToWhatTheBlockHolds)
{
    auto& processor = instances.create();
    juce::MemoryBlock state ("0123456789", 10);
    processor.getStateInformation (state);

    juce::MemoryBlock alone;
    processor.getStateInformation (alone);

    // 10 existing bytes plus the 36-byte block: the state is appended, not written over what the
    // block already held.
    ASSERT_EQ (state.getSize(), 46u);
    EXPECT_EQ (std::memcmp (state.getData(), "0123456789", 10), 0);
    EXPECT_EQ (std::memcmp (static_cast<const char*> (state.getData()) + 10, alone.getData(), 36), 0);
}

TEST_F (SavedStateTest, ReadingBackRestoresEveryValueBitForBit)
{
    auto& writer = instances.create();
    writer.moveToLinkGroup (6);
    // Index 4 is set to 0.7 and must read back as on in the check at the end.
    const float values[] = { 0.0837079f, 0.2214702f, 0.4992487f, 0.0f, 0.7f, 1.0f, 0.2f };

    for (int index = 0; index < numParameters; ++index)
        writer.getParameterAt (index).setValueNotifyingHost (values[index]);

    writer.editorScale = 1.5f;
    juce::MemoryBlock state;
    writer.getStateInformation (state);

    auto& reader = instances.create();
    load (reader, state);

    // The link group and the editor scale travel in the block along with the parameters.
    EXPECT_EQ (reader.linkGroup.load(), 6);
    EXPECT_EQ (reader.editorScale.load(), 1.5f);

    for (int index = 0; index < numParameters; ++index)
    {
        SCOPED_TRACE (index);
        EXPECT_EQ (reader.getParameterValue (index), writer.getParameterValue (index));
    }

    EXPECT_TRUE (isBandSwitchOn (reader.getParameterValue (4)));
}

TEST_F (SavedStateTest, StoredGroupIsJoinedBeforeTheValuesAreApplied)
{
    auto& resident = instances.create();
    // The resident puts group 3 in use, with crossover 0 at 0.9, before `restored` joins it.
    resident.moveToLinkGroup (3);
    resident.getParameterAt (0).setValueNotifyingHost (0.9f);

    auto& restored = instances.create();
    HostNotifications host (restored);
    // Fields in order: group 3; crossovers 300, 2000 and 8000 Hz; switches 0, 1, 0, 0; zoom 1.
    load (restored, makeBlock ({ 3, bitsOf (300.0f), bitsOf (2000.0f), bitsOf (8000.0f), 0, bitsOf (1.0f), 0, 0, bitsOf (1.0f) }));

    EXPECT_EQ (restored.processorPool->getGroupOf (&restored), 3);
    EXPECT_EQ (restored.processorPool->getGroupMembers (3).getLast(), &restored);
    // Crossover 0 ends at the block's 300 Hz, not at what joining the group adopted, so the
    // block's values are applied after the join.
    EXPECT_EQ (restored.getParameterValue (0), frequencyToNormalised (300.0f, 0));
    EXPECT_EQ (restored.getParameterValue (2), frequencyToNormalised (8000.0f, 2));

    // Three crossovers adopted from the group, then all seven values of the block, one by one.
    ASSERT_EQ (host.changes.size(), 10u);
    // Changes 0 to 2 are the adopted crossovers. Change 3 starts the block's values with parameter
    // 0 and change 9 ends them with parameter 6, so the join comes before the values.
    EXPECT_EQ (host.changes[2].parameterIndex, 2);
    EXPECT_EQ (host.changes[3].parameterIndex, 0);
    EXPECT_EQ (host.changes[9].parameterIndex, 6);
}

TEST_F (SavedStateTest, ShortBlocksReadMissingFieldsAsZero)
{
    auto& processor = instances.create();
    const auto block = makeBlock ({ 0, bitsOf (200.0f), bitsOf (900.0f), bitsOf (4000.0f), bitsOf (1.0f), bitsOf (1.0f) });

    processor.getParameterAt (5).setValueNotifyingHost (1.0f);
    processor.editorScale = 2.0f;
    // Twenty bytes cover five fields: the group, three crossovers and switch 1. Switches 2 to 4
    // and the zoom read as zero, which clears parameter 5's earlier 1.0.
    load (processor, block, 20);

    EXPECT_EQ (processor.getParameterValue (1), frequencyToNormalised (900.0f, 1));
    EXPECT_EQ (getBandSwitches (processor), (std::vector<int> { 1, 0, 0, 0 }));
    // The zero zoom field loads as 1, replacing the 2.0 set before the load.
    EXPECT_EQ (processor.editorScale.load(), 1.0f);
}

TEST_F (SavedStateTest, ZoomFactorLoadsAsAtLeastOne)
{
    struct Case
    {
        float stored;
        float loaded;
    };

    // Values below 1 and non-finite values load as 1, 1.5 and 3 load unchanged, and 1e30 loads as
    // 4.
    const Case cases[] = {
        { 0.5f, 1.0f },
        { 0.0f, 1.0f },
        { 1.5f, 1.5f },
        { 3.0f, 3.0f },
        { std::numeric_limits<float>::quiet_NaN(), 1.0f },
        { std::numeric_limits<float>::infinity(), 1.0f },
        { 1.0e30f, 4.0f },
    };

    auto& processor = instances.create();

    // One processor serves every case, so each load must overwrite the zoom left by the previous
    // case.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        load (processor, makeBlock ({ 0, bitsOf (160.0f), bitsOf (1000.0f), bitsOf (5000.0f), 0, 0, 0, 0, bitsOf (c.stored) }));
        EXPECT_EQ (processor.editorScale.load(), c.loaded);
    }
}

TEST_F (SavedStateTest, DamagedFieldsLoadAsSafeValues)
{
    const auto nan = bitsOf (std::numeric_limits<float>::quiet_NaN());
    const auto infinity = bitsOf (std::numeric_limits<float>::infinity());

    auto& processor = instances.create();
    // Expected results: group 0xfffffff0 loads as 0; crossovers NaN and -50 Hz load as 0 and
    // infinity loads as 1; switches NaN, infinity, -3 and 7 load as 0, 0, 0, 1; the NaN zoom loads
    // as 1.
    load (processor, makeBlock ({ 0xfffffff0u, nan, bitsOf (-50.0f), infinity, nan, infinity, bitsOf (-3.0f), bitsOf (7.0f), nan }));

    EXPECT_EQ (processor.linkGroup.load(), 0);
    EXPECT_EQ (processor.getParameterValue (0), 0.0f);
    EXPECT_EQ (processor.getParameterValue (1), 0.0f);
    EXPECT_EQ (processor.getParameterValue (2), 1.0f);
    EXPECT_EQ (getBandSwitches (processor), (std::vector<int> { 0, 0, 0, 1 }));

    for (int index = 0; index < numParameters; ++index)
    {
        const auto value = processor.getParameterValue (index);
        EXPECT_TRUE (value >= 0.0f && value <= 1.0f) << "parameter " << index << " is " << value;
    }

    EXPECT_EQ (processor.editorScale.load(), 1.0f);
}

TEST_F (SavedStateTest, EmptyAndPartialBlocksAreHarmless)
{
    auto& processor = instances.create();
    processor.moveToLinkGroup (2);

    // An empty load puts the group back to 0 rather than leaving it at 2.
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (processor.linkGroup.load(), 0);

    const char partial[] = { 5, 0 };
    // Two bytes are half a field, so the group reads as 0, not 5.
    processor.setStateInformation (partial, 2);
    EXPECT_EQ (processor.linkGroup.load(), 0);
    EXPECT_EQ (processor.editorScale.load(), 1.0f);
}

//==============================================================================
// The byte layout itself, which the processor and the tools share through zenvar::SavedState.

namespace
{
/** A state whose every field differs from the others, with a NaN that carries a payload. */
SavedState makeDistinctState()
{
    SavedState state;
    state.linkGroup = -2;
    // 1000.00006f is the float just above 1000, so a value rounded on its way through would not
    // come back bit for bit.
    state.crossoversHz = { 160.0f, 1000.00006f, 5000.0f };

    // A quiet NaN with a nonzero payload, so any handling that replaces NaNs changes the bits.
    const juce::uint32 nanWithPayload = 0x7fc01234u;
    float nan;
    std::memcpy (&nan, &nanWithPayload, sizeof (nan));
    state.bandSwitches = { 1.0f, 0.5f, 0.0f, nan };

    state.zoomFactor = 1.5f;
    return state;
}

// Written out by hand: each field little-endian, in order, with no gaps.
const unsigned char distinctStateBytes[] = {
    0xfe, 0xff, 0xff, 0xff, // link group -2
    0x00, 0x00, 0x20, 0x43, // 160 Hz
    0x01, 0x00, 0x7a, 0x44, // 1000.00006 Hz
    0x00, 0x40, 0x9c, 0x45, // 5000 Hz
    0x00, 0x00, 0x80, 0x3f, // band 1: 1
    0x00, 0x00, 0x00, 0x3f, // band 2: 0.5
    0x00, 0x00, 0x00, 0x00, // band 3: 0
    0x34, 0x12, 0xc0, 0x7f, // band 4: NaN with its payload
    0x00, 0x00, 0xc0, 0x3f  // zoom 1.5
};

// Compares bit patterns rather than floats, because `==` never holds for NaN.
std::array<juce::uint32, 9> fieldBitsOf (const SavedState& state)
{
    return { (juce::uint32) state.linkGroup,
             bitsOf (state.crossoversHz[0]), bitsOf (state.crossoversHz[1]), bitsOf (state.crossoversHz[2]),
             bitsOf (state.bandSwitches[0]), bitsOf (state.bandSwitches[1]), bitsOf (state.bandSwitches[2]), bitsOf (state.bandSwitches[3]),
             bitsOf (state.zoomFactor) };
}
} // namespace

TEST (SavedStateLayout, EachFieldSitsAtItsOffsetLittleEndian)
{
    static_assert (sizeof (distinctStateBytes) == SavedState::sizeInBytes);

    const auto bytes = makeDistinctState().toBytes();
    EXPECT_EQ (std::memcmp (bytes.data(), distinctStateBytes, sizeof (distinctStateBytes)), 0);
}

TEST (SavedStateLayout, ReadingGivesBackEveryFieldBitForBit)
{
    const auto state = SavedState::fromBytes (distinctStateBytes, sizeof (distinctStateBytes));
    EXPECT_EQ (fieldBitsOf (state), fieldBitsOf (makeDistinctState()));
}

TEST (SavedStateLayout, FieldsTheBlockDoesNotCoverReadAsZero)
{
    const auto whole = fieldBitsOf (makeDistinctState());
    juce::MemoryBlock longer (distinctStateBytes, sizeof (distinctStateBytes));
    longer.append ("trailing", 8);

    // The lengths cover empty, inside the first field (3), exact field ends (4, 20, 36), mid-field
    // (19, 22, 35), and trailing bytes (44).
    for (const auto numBytes : std::initializer_list<size_t> { 0, 3, 4, 19, 20, 22, 35, 36, 44 })
    {
        SCOPED_TRACE (juce::String ((int) numBytes) + " bytes");
        const auto read = fieldBitsOf (SavedState::fromBytes (longer.getData(), numBytes));

        for (size_t field = 0; field < whole.size(); ++field)
            EXPECT_EQ (read[field], 4 * (field + 1) <= numBytes ? whole[field] : 0u) << "field " << field;
    }
}

TEST (SavedStateLayout, NullDataReadsAsAnEmptyBlock)
{
    // Null data with a nonzero length reads the same as a default-constructed `SavedState`.
    EXPECT_EQ (fieldBitsOf (SavedState::fromBytes (nullptr, 36)), fieldBitsOf (SavedState {}));
}
