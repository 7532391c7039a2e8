// The envelope around the processor's saved state, against what the built bundle's VST3 layer
// writes and reads.

#include "plugin/Vst3StateEnvelope.h"
#include "engine/parameters/SavedState.h"
#include "support/BuiltBundle.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

using zenvar::SavedState;
using zenvar::Vst3StateEnvelope;

namespace
{
// Copies the block's bytes into a vector so whole states can be compared with EXPECT_EQ.
std::vector<uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    return { block.begin(), block.end() };
}

// Reads four bytes big-endian from offset, so offset plus 4 must lie within bytes.
juce::uint32 bigEndianAt (const std::vector<uint8_t>& bytes, size_t offset)
{
    return juce::ByteOrder::bigEndianInt (bytes.data() + offset);
}

/** A bundle instance, and the component state a host keeps for it: JUCE's host side stores it in
    base 64 in the "IComponent" element of its XML. */
class Vst3StateEnvelopeTest : public ::testing::Test
{
protected:
    // Fails the test before its body runs when the bundle cannot be loaded, and prints the
    // loader's error.
    void SetUp() override
    {
        juce::String error;
        instance = zenvar::test::createBuiltBundleInstance (format, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    // Asks the host-side instance for its state, reads it as JUCE binary XML, and decodes the
    // IComponent element's Base64 text. If any step finds nothing, the result is an empty vector.
    std::vector<uint8_t> getComponentState()
    {
        juce::MemoryBlock hostState, component;
        instance->getStateInformation (hostState);

        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* element = xml->getChildByName ("IComponent"))
                component.fromBase64Encoding (element->getAllSubText());

        return bytesOf (component);
    }

    // The inverse of getComponentState: it builds an XML whose only child is the IComponent
    // element and hands it to the instance.
    void setComponentState (const std::vector<uint8_t>& component)
    {
        juce::XmlElement xml ("VST3PluginState");
        xml.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (component.data(), component.size()).toBase64Encoding());
        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (xml, hostState);
        instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

// The bundle's default state must survive findChunk and wrap byte for byte.
TEST_F (Vst3StateEnvelopeTest, WrappingTheChunkAgainGivesWhatTheBundleWrote)
{
    const auto component = getComponentState();
    const auto chunk = Vst3StateEnvelope::findChunk (component.data(), component.size());
    ASSERT_TRUE (chunk.has_value());
    EXPECT_EQ (chunk->offset, Vst3StateEnvelope::chunkOffset);
    ASSERT_GE (chunk->size, SavedState::sizeInBytes);

    const auto state = SavedState::fromBytes (component.data() + chunk->offset, chunk->size);
    EXPECT_EQ (state.linkGroup, 0);
    // Floats are compared exactly, so the middle value must match the stored bits.
    EXPECT_EQ (state.crossoversHz, (std::array<float, 3> { 160.0f, 1000.00006f, 5000.0f }));
    EXPECT_EQ (state.zoomFactor, 1.0f);

    // The bank's plug-in ID and version are the bundle's own; everything else follows the layout.
    const auto bank = Vst3StateEnvelope::headerSize;
    // The bank starts right after the header. Its plug-in ID and version are read big-endian at
    // bank offsets 16 and 20 and passed to wrap so they match.
    const auto rewrapped = Vst3StateEnvelope::wrap (component.data() + chunk->offset, chunk->size, bigEndianAt (component, bank + 16), bigEndianAt (component, bank + 20));
    EXPECT_EQ (rewrapped, component);
}

TEST_F (Vst3StateEnvelopeTest, AWrappedStateLoadsIntoTheBundle)
{
    SavedState state;
    state.linkGroup = 5;
    state.crossoversHz = { 300.0f, 2000.0f, 9000.0f };
    state.bandSwitches = { 0.0f, 1.0f, 0.0f, 1.0f };
    state.zoomFactor = 1.5f;
    const auto bytes = state.toBytes();

    // Loads a state built only through wrap, with no bundle-written bytes involved.
    setComponentState (Vst3StateEnvelope::wrap (bytes.data(), bytes.size()));

    // Crossovers compare normalised values from frequencyToNormalised, while band switches at
    // parameters 3 to 6 compare raw 0 or 1.
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ (instance->getParameters()[index]->getValue(), zenvar::frequencyToNormalised (state.crossoversHz[(size_t) index], index)) << "crossover " << index;

    for (int band = 0; band < 4; ++band)
        EXPECT_EQ (instance->getParameters()[3 + band]->getValue(), state.bandSwitches[(size_t) band]) << "band " << band;

    // Reading the state back checks linkGroup and zoomFactor, which the parameter checks above do
    // not cover.
    const auto component = getComponentState();
    const auto chunk = Vst3StateEnvelope::findChunk (component.data(), component.size());
    ASSERT_TRUE (chunk.has_value());
    const auto loaded = SavedState::fromBytes (component.data() + chunk->offset, chunk->size);
    EXPECT_EQ (loaded.linkGroup, 5);
    EXPECT_EQ (loaded.zoomFactor, 1.5f);
}

TEST (Vst3StateEnvelope, FindsTheChunkBehindWhicheverHeadersArePresent)
{
    const std::vector<uint8_t> chunk (40, 0xab);
    const auto wrapped = Vst3StateEnvelope::wrap (chunk.data(), chunk.size());
    // wrap puts exactly chunkOffset bytes in front of the chunk.
    ASSERT_EQ (wrapped.size(), Vst3StateEnvelope::chunkOffset + chunk.size());

    // Without the "VstW" header, as the wrapper also accepts a bare bank.
    const std::vector<uint8_t> bankOnly (wrapped.begin() + (long) Vst3StateEnvelope::headerSize, wrapped.end());

    // A "VstW" header followed by no bank: what follows the header is the chunk.
    auto headerOnly = wrapped;
    // Removes the bank header between headerSize and chunkOffset, leaving the header directly
    // followed by the chunk.
    headerOnly.erase (headerOnly.begin() + (long) Vst3StateEnvelope::headerSize, headerOnly.begin() + (long) Vst3StateEnvelope::chunkOffset);

    const struct
    {
        const char* name;
        const std::vector<uint8_t>& state;
        size_t offset, size;
    } cases[] = {
        { "whole envelope", wrapped, Vst3StateEnvelope::chunkOffset, chunk.size() },
        { "bank only", bankOnly, Vst3StateEnvelope::bankHeaderSize, chunk.size() },
        { "header only", headerOnly, Vst3StateEnvelope::headerSize, chunk.size() },
        { "bare bytes", chunk, 0, chunk.size() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each layout must yield the 40 chunk bytes at the offset its headers imply, with 0 for
        // bare bytes.
        const auto found = Vst3StateEnvelope::findChunk (c.state.data(), c.state.size());
        ASSERT_TRUE (found.has_value());
        EXPECT_EQ (found->offset, c.offset);
        EXPECT_EQ (found->size, c.size);
    }
}

TEST (Vst3StateEnvelope, FindsNoChunkInADamagedEnvelope)
{
    const std::vector<uint8_t> chunk (36, 0x11);
    const auto wrapped = Vst3StateEnvelope::wrap (chunk.data(), chunk.size());

    auto withHeaderLength = wrapped;
    withHeaderLength[7] = 0xff; // the header claims more bytes than the whole state holds

    const struct
    {
        const char* name;
        std::vector<uint8_t> state;
    } cases[] = {
        { "header cut short", { wrapped.begin(), wrapped.begin() + 6 } },
        { "bank header cut short", { wrapped.begin(), wrapped.begin() + 100 } },
        { "chunk shorter than the bank says", { wrapped.begin(), wrapped.end() - 1 } },
        { "header longer than the state", withHeaderLength },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each damaged form must give no chunk at all. In particular, a state one byte short must
        // fail instead of returning a 35-byte chunk.
        EXPECT_FALSE (Vst3StateEnvelope::findChunk (c.state.data(), c.state.size()).has_value());
    }
}
