// Saved states handed to the built bundle the way a host restores a project: each one goes to a
// fresh component's IComponent::setState and then to its controller's setComponentState, straight
// through the bundle's exported factory.
//
// Every valid form loads exactly: the component then saves the very bytes today's build saved
// (the committed seeds were written by it). A damaged state is either refused (setState returns
// kResultFalse and the instance saves exactly what it saved before) or loaded as the nearest valid
// state; the tables say which for each case. Each row runs in a process of its own (a death-test
// child that loads the bundle itself), so a crash or a hang fails that row alone and cannot hide
// the rows after it.

#include "reliability/ComponentState.h"
#include "support/BundleFactory.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

using namespace zenvar::test;
using Reading = StateStream::Reading;

namespace
{
/** What a row expects of setState. */
enum class Outcome
{
    refused,      ///< kResultFalse, and the instance saves and shows exactly what it did before
    loadsExactly, ///< kResultTrue, and the instance then saves `expected` byte for byte
    loadsSound    ///< kResultTrue, parameters within 0..1, and what it saves loads back unchanged
};

struct Row
{
    std::string name;
    juce::MemoryBlock bytes;
    Outcome outcome;
    juce::MemoryBlock expected {};
    Reading reading = Reading::sized;
};

/** A child that has not finished by then is taken as hanging. */
constexpr unsigned int rowTimeLimitSeconds = 30;

juce::MemoryBlock loadSeed (const char* name)
{
    juce::MemoryBlock bytes;
    juce::File (ZENVAR_COMPONENT_SEEDS_DIR).getChildFile (name).loadFileAsData (bytes);
    return bytes;
}

juce::MemoryBlock truncated (const juce::MemoryBlock& bytes, size_t length)
{
    return { bytes.getData(), length };
}

/** `bytes` with `replacement` written over it from `offset` on. */
juce::MemoryBlock overwritten (juce::MemoryBlock bytes, size_t offset, const std::vector<juce::uint8>& replacement)
{
    bytes.copyFrom (replacement.data(), (int) offset, replacement.size());
    return bytes;
}

juce::MemoryBlock appended (juce::MemoryBlock bytes, const std::vector<juce::uint8>& extra)
{
    bytes.append (extra.data(), extra.size());
    return bytes;
}

std::vector<juce::uint8> bigEndian32 (juce::uint32 value)
{
    return { (juce::uint8) (value >> 24), (juce::uint8) (value >> 16), (juce::uint8) (value >> 8), (juce::uint8) value };
}

std::vector<juce::uint8> littleEndian64 (juce::uint64 value)
{
    std::vector<juce::uint8> bytes;

    for (int shift = 0; shift < 64; shift += 8)
        bytes.push_back ((juce::uint8) (value >> shift));

    return bytes;
}

juce::MemoryBlock bytesOf (const std::vector<juce::uint8>& values)
{
    return { values.data(), values.size() };
}

/** `count` copies of `pattern` one after the other. */
juce::MemoryBlock repeated (const std::vector<juce::uint8>& pattern, int count)
{
    juce::MemoryOutputStream stream;

    for (int i = 0; i < count; ++i)
        stream.write (pattern.data(), pattern.size());

    return stream.getMemoryBlock();
}

//==============================================================================
/** Runs one row in this process and describes every broken expectation (empty: all held). */
std::string checkRow (const Row& row)
{
    BundleFactory bundle;

    if (! bundle.isOpen())
        return bundle.getError().toStdString();

    auto instance = bundle.createComponent();

    if (! instance->isValid())
        return "the factory made no connected component and controller";

    const auto savedBefore = instance->getState();
    const auto valuesBefore = instance->getParameterValues();

    const auto result = instance->setState (row.bytes, row.reading);
    instance->setComponentState (row.bytes);

    const auto savedAfter = instance->getState();
    const auto valuesAfter = instance->getParameterValues();
    std::string failures;

    auto expect = [&failures] (bool condition, const std::string& what)
    {
        if (! condition)
            failures += what + "\n";
    };

    for (auto value : valuesAfter)
        expect (std::isfinite (value) && value >= 0.0 && value <= 1.0, "a parameter is " + std::to_string (value));

    switch (row.outcome)
    {
        case Outcome::refused:
            expect (result == Steinberg::kResultFalse, "setState did not refuse it (" + std::to_string (result) + ")");
            expect (savedAfter == savedBefore, "the instance saves something else than before");
            expect (valuesAfter == valuesBefore, "the controller shows other values than before");
            break;

        case Outcome::loadsExactly:
            expect (result == Steinberg::kResultTrue, "setState did not load it (" + std::to_string (result) + ")");
            expect (savedAfter == row.expected, "the instance saves other bytes than expected");
            break;

        case Outcome::loadsSound:
        {
            expect (result == Steinberg::kResultTrue, "setState did not load it (" + std::to_string (result) + ")");
            auto second = bundle.createComponent();
            expect (second->setState (savedAfter) == Steinberg::kResultTrue && second->getState() == savedAfter,
                    "what it saves afterwards does not load back unchanged");
            break;
        }
    }

    return failures;
}

/** The death-test child: checks the row, says what broke on stderr and exits 0 only if nothing did. */
[[noreturn]] void checkRowAndExit (const Row& row)
{
   #if JUCE_WINDOWS
    // Windows has no alarm(): a watchdog thread ends a hanging child instead.
    std::thread ([]
                 {
                     std::this_thread::sleep_for (std::chrono::seconds (rowTimeLimitSeconds));
                     std::_Exit (2);
                 })
        .detach();
   #else
    // Saved states need no window system; without a display the bundle skips connecting to one,
    // which is most of the time a row takes otherwise.
    unsetenv ("DISPLAY");
    alarm (rowTimeLimitSeconds);
   #endif
    const auto failures = checkRow (row);
    std::fputs (failures.c_str(), stderr);
    std::fflush (stderr);
    std::_Exit (failures.empty() ? 0 : 1);
}

void runEachInItsOwnProcess (const std::vector<Row>& rows)
{
    // "threadsafe" starts every child from a fresh copy of the test program, so nothing the bundle
    // or an earlier row left behind (threads included) reaches the next row.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EXIT (checkRowAndExit (row), ::testing::ExitedWithCode (0), "");
    }
}

//==============================================================================
/** The committed seeds: states today's build saved, and the other forms hosts hand back. */
struct Seeds
{
    juce::MemoryBlock defaults = loadSeed ("saved-defaults.bin");
    juce::MemoryBlock zoomed = loadSeed ("saved-group-3-zoomed.bin");
    juce::MemoryBlock bypassed = loadSeed ("saved-group-3-zoomed-bypassed.bin");
    juce::MemoryBlock bareProcessorState = loadSeed ("bare-processor-state.bin");
    juce::MemoryBlock bareChunk = loadSeed ("bare-chunk-with-private-data.bin");
    juce::MemoryBlock bank = loadSeed ("bank-without-header.bin");
    juce::MemoryBlock withoutPrivateData = loadSeed ("envelope-without-private-data.bin");
    juce::MemoryBlock presetFile = loadSeed ("preset-file.bin");

    bool areComplete() const
    {
        for (auto* seed : { &defaults, &zoomed, &bypassed, &bareProcessorState, &bareChunk, &bank, &withoutPrivateData, &presetFile })
            if (seed->isEmpty())
                return false;

        return true;
    }
};

/** The processor state of `seeds.zoomed` in a full envelope, followed by `privateData` in place
    of the framework's own. */
juce::MemoryBlock withPrivateData (const Seeds& seeds, const juce::MemoryBlock& privateData)
{
    return wrapInBank (appendPrivateData (seeds.bareProcessorState, privateData));
}

/** Private data as the framework writes it, a value tree of its own type, with `rest` (the
    property count onwards, where the damage goes) after the type. */
juce::MemoryBlock privateDataTree (const std::vector<juce::uint8>& rest)
{
    juce::MemoryOutputStream stream;
    stream.write ("JUCEPrivateData", 16);
    stream.write (rest.data(), rest.size());
    return stream.getMemoryBlock();
}
} // namespace

//==============================================================================
TEST (DamagedStateTest, EveryValidFormLoadsExactlyAsTodaysBuildSavedIt)
{
    const Seeds seeds;
    ASSERT_TRUE (seeds.areComplete()) << "seeds missing in " << ZENVAR_COMPONENT_SEEDS_DIR;

    std::vector<Row> rows;

    for (auto reading : { Reading::sized, Reading::unsized, Reading::inPieces })
    {
        const std::string how = reading == Reading::sized ? "" : reading == Reading::unsized ? ", stream without a size"
                                                                                             : ", stream read in pieces";

        for (const auto& [name, bytes, expected] : {
                 std::tuple { "saved defaults", seeds.defaults, seeds.defaults },
                 std::tuple { "saved in group 3, zoomed", seeds.zoomed, seeds.zoomed },
                 std::tuple { "saved bypassed", seeds.bypassed, seeds.bypassed },
                 std::tuple { "the processor's 36 bytes alone", seeds.bareProcessorState, seeds.zoomed },
                 std::tuple { "processor bytes and private data, no envelope", seeds.bareChunk, seeds.bypassed },
                 std::tuple { "bank without the VST2 header", seeds.bank, seeds.bypassed },
                 std::tuple { "envelope without private data", seeds.withoutPrivateData, seeds.zoomed },
                 std::tuple { "whole preset file", seeds.presetFile, seeds.bypassed },
             })
            rows.push_back ({ name + how, bytes, Outcome::loadsExactly, expected, reading });
    }

    runEachInItsOwnProcess (rows);
}

TEST (DamagedStateTest, SavedStateCutShortAtEveryLengthIsRefused)
{
    const Seeds seeds;
    ASSERT_TRUE (seeds.areComplete()) << "seeds missing in " << ZENVAR_COMPONENT_SEEDS_DIR;

    // The preset file's own header and chunk list, cut short, are rows of DamagedPresetFileIsRefused.
    std::vector<Row> rows;

    for (size_t length = 0; length < seeds.bypassed.getSize(); ++length)
        rows.push_back ({ "cut short at " + std::to_string (length) + " bytes", truncated (seeds.bypassed, length), Outcome::refused });

    runEachInItsOwnProcess (rows);
}

TEST (DamagedStateTest, DamagedEnvelopeIsRefusedOrLoadsTheNearestValidState)
{
    const Seeds seeds;
    ASSERT_TRUE (seeds.areComplete()) << "seeds missing in " << ZENVAR_COMPONENT_SEEDS_DIR;

    const auto& saved = seeds.bypassed;
    const auto chunkSizeOffset = vst2HeaderSize + bankHeaderSize - 4;
    const auto privateDataSizeOffset = saved.getSize() - std::strlen (privateDataIdentifier) - 8;
    const auto padOffset = privateDataSizeOffset - 8 - (size_t) juce::ByteOrder::littleEndianInt64 (saved.begin() + privateDataSizeOffset);

    // Loading the processor's bytes without the private data leaves the bypass off: the state
    // saved without it.
    const auto& withoutBypass = seeds.zoomed;

    const std::vector<Row> rows = {
        { "header length 1 GiB", overwritten (saved, 4, bigEndian32 (1u << 30)), Outcome::refused },
        { "header length 0xffffffff", overwritten (saved, 4, bigEndian32 (0xffffffffu)), Outcome::refused },
        { "header length 9, so the bank starts off by one", overwritten (saved, 4, bigEndian32 (9)), Outcome::refused },
        { "header version and bypass fields changed", overwritten (saved, 8, { 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 7 }), Outcome::loadsExactly, saved },
        { "bank magic, size and plug-in ID changed", overwritten (saved, vst2HeaderSize, { 'C', 'c', 'n', 'X', 0, 0, 0, 1, 'F', 'B', 'C', 'X', 0, 0, 0, 9, 1, 2, 3, 4 }), Outcome::loadsExactly, saved },
        { "chunk size 1 GiB", overwritten (saved, chunkSizeOffset, bigEndian32 (1u << 30)), Outcome::refused },
        { "chunk size negative", overwritten (saved, chunkSizeOffset, bigEndian32 (0xfffffff0u)), Outcome::refused },
        { "chunk size one more than there is", overwritten (saved, chunkSizeOffset, bigEndian32 ((juce::uint32) getChunk (saved).getSize() + 1)), Outcome::refused },
        { "chunk size 36, leaving the private data out", overwritten (saved, chunkSizeOffset, bigEndian32 (36)), Outcome::loadsExactly, withoutBypass },
        { "bytes after the chunk", appended (saved, { 1, 2, 3, 4, 5 }), Outcome::loadsExactly, saved },
        { "private data size 1 GiB", overwritten (saved, privateDataSizeOffset, littleEndian64 (1u << 30)), Outcome::refused },
        { "private data size 2^64 - 1", overwritten (saved, privateDataSizeOffset, littleEndian64 (~(juce::uint64) 0)), Outcome::refused },
        { "private data size reaching into the processor's bytes", overwritten (saved, privateDataSizeOffset, littleEndian64 (40)), Outcome::refused },
        { "private data size one short", overwritten (saved, privateDataSizeOffset, littleEndian64 (juce::ByteOrder::littleEndianInt64 (saved.begin() + privateDataSizeOffset) - 1)), Outcome::refused },
        { "padding before the private data not zero", overwritten (saved, padOffset, { 0x20 }), Outcome::refused },
        { "private data identifier changed", overwritten (saved, saved.getSize() - 1, { 'X' }), Outcome::loadsExactly, withoutBypass },
        { "private data identifier ending in a UTF-8 lead byte", overwritten (saved, saved.getSize() - 1, { 0xf0 }), Outcome::loadsExactly, withoutBypass },
        { "bytes ending in UTF-8 lead bytes", bytesOf (std::vector<juce::uint8> (40, 0xf4)), Outcome::loadsSound },
        { "envelope magic cut to 'V'", bytesOf ({ 'V' }), Outcome::refused },
        { "envelope magic cut to 'Ccn'", bytesOf ({ 'C', 'c', 'n' }), Outcome::refused },
        { "preset magic cut to 'VST'", bytesOf ({ 'V', 'S', 'T' }), Outcome::refused },
        { "three bytes of something else", bytesOf ({ 1, 2, 3 }), Outcome::loadsSound },
        { "processor fields not numbers", wrapInBank (bytesOf (std::vector<juce::uint8> (36, 0xff))), Outcome::loadsSound },
    };

    runEachInItsOwnProcess (rows);
}

TEST (DamagedStateTest, DamagedPrivateDataStillLoadsTheProcessorState)
{
    const Seeds seeds;
    ASSERT_TRUE (seeds.areComplete()) << "seeds missing in " << ZENVAR_COMPONENT_SEEDS_DIR;

    // Compressed integers in the framework's value-tree format: a byte count, then the bytes.
    const std::vector<juce::uint8> hugeCount { 4, 0xff, 0xff, 0xff, 0x7f };

    // One level of nesting: an array property holding one element, or a child with one child. An
    // array, however damaged, counts as a set bypass, as any other non-empty object would.
    const std::vector<juce::uint8> arrayInArray { 1, 1, 7, 1, 1 };
    const std::vector<juce::uint8> childWithOneChild { 'c', 0, 0, 1, 1 };

    auto nestedArrays = privateDataTree ({ 1, 1, 'B', 'y', 'p', 'a', 's', 's', 0 });
    nestedArrays.append (repeated (arrayInArray, 200000).getData(), arrayInArray.size() * 200000);

    auto nestedChildren = privateDataTree ({ 0, 1, 1 });
    nestedChildren.append (repeated (childWithOneChild, 200000).getData(), childWithOneChild.size() * 200000);

    std::vector<juce::uint8> hugeArray { 1, 1, 'B', 'y', 'p', 'a', 's', 's', 0, 1, 5, 7 };
    hugeArray.insert (hugeArray.end(), hugeCount.begin(), hugeCount.end());

    std::vector<juce::uint8> hugeChildCount { 0 };
    hugeChildCount.insert (hugeChildCount.end(), hugeCount.begin(), hugeCount.end());

    const std::vector<Row> rows = {
        { "Bypass property renamed", withPrivateData (seeds, privateDataTree ({ 1, 1, 'X', 'y', 'p', 'a', 's', 's', 0, 1, 1, 2, 0 })), Outcome::loadsExactly, seeds.zoomed },
        { "property count 2^31 - 1", withPrivateData (seeds, privateDataTree (hugeCount)), Outcome::loadsExactly, seeds.zoomed },
        { "child count 2^31 - 1", withPrivateData (seeds, privateDataTree (hugeChildCount)), Outcome::loadsExactly, seeds.zoomed },
        { "Bypass an array of 2^31 - 1 elements", withPrivateData (seeds, privateDataTree (hugeArray)), Outcome::loadsExactly, seeds.bypassed },
        { "Bypass arrays nested 200000 deep", withPrivateData (seeds, nestedArrays), Outcome::loadsExactly, seeds.bypassed },
        { "children nested 200000 deep", withPrivateData (seeds, nestedChildren), Outcome::loadsExactly, seeds.zoomed },
    };

    runEachInItsOwnProcess (rows);
}

TEST (DamagedStateTest, DamagedPresetFileIsRefused)
{
    const Seeds seeds;
    ASSERT_TRUE (seeds.areComplete()) << "seeds missing in " << ZENVAR_COMPONENT_SEEDS_DIR;

    const auto& file = seeds.presetFile;
    const auto listOffset = (size_t) juce::ByteOrder::littleEndianInt64 (file.begin() + 40);
    const auto entryOffset = listOffset + 8;

    const std::vector<Row> rows = {
        { "chunk list offset past the end", overwritten (file, 40, littleEndian64 (file.getSize())), Outcome::refused },
        { "chunk list offset 2^31 - 1", overwritten (file, 40, littleEndian64 (0x7fffffff)), Outcome::refused },
        { "chunk list offset negative", overwritten (file, 40, littleEndian64 ((juce::uint64) -100)), Outcome::refused },
        { "entry count 2^31 - 1", overwritten (file, listOffset + 4, { 0xff, 0xff, 0xff, 0x7f }), Outcome::refused },
        { "entry count 0", overwritten (file, listOffset + 4, { 0, 0, 0, 0 }), Outcome::refused },
        { "no component chunk", overwritten (file, entryOffset, { 'C', 'o', 'n', 't' }), Outcome::refused },
        { "component chunk offset negative", overwritten (file, entryOffset + 4, littleEndian64 ((juce::uint64) -16)), Outcome::refused },
        { "component chunk past the end", overwritten (file, entryOffset + 12, littleEndian64 (file.getSize())), Outcome::refused },
        { "component chunk size 2^63 - 1", overwritten (file, entryOffset + 12, littleEndian64 (0x7fffffffffffffffull)), Outcome::refused },
        { "component chunk cut short inside the list", overwritten (file, entryOffset + 12, littleEndian64 (100)), Outcome::refused },
        { "file cut short inside its header", truncated (file, presetFileHeaderSize - 1), Outcome::refused },
        { "file cut short before its chunk list", truncated (file, listOffset), Outcome::refused },
        { "file cut short inside its chunk list", truncated (file, entryOffset + presetChunkEntrySize - 1), Outcome::refused },
    };

    runEachInItsOwnProcess (rows);
}
