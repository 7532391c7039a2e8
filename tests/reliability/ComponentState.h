#pragma once

// The plug-in component's saved state as a VST3 host stores and restores it, and the other forms
// in which hosts hand a saved state back.

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstring>

namespace zenvar::test
{

/** Size of the processor's own saved state, and of what the plug-in's VST3 component puts in
    front of it: a VST2-compatible header and bank (the plug-in takes over from a VST2 version). */
constexpr size_t processorStateSize = 36;
constexpr size_t vst2HeaderSize = 16;
constexpr size_t bankHeaderSize = 160;

/** The framework's private data follows the processor's bytes as: 8 zero bytes, the data, its
    size as a little-endian 64-bit integer, then this identifier (without a terminating zero). */
constexpr const char* privateDataIdentifier = "JUCEPrivateData";

/** A .vstpreset file: "VST3", a version, the 32-character class ID and the offset of the chunk
    list; the list is "List", an entry count and one 20-byte entry (ID, offset, size) per chunk. */
constexpr size_t presetFileHeaderSize = 48;
constexpr size_t presetChunkEntrySize = 20;

/** The bytes the plug-in's component hands the host: the VST2-compatible header and bank, then
    the processor's own state, then the framework's private data. */
inline juce::MemoryBlock getComponentState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    juce::MemoryBlock component;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());

    return component;
}

/** The bank's chunk (the processor's state and the framework's private data) of a component
    state, or nothing if the bank header is not where it belongs. */
inline juce::MemoryBlock getChunk (const juce::MemoryBlock& componentState)
{
    if (componentState.getSize() < vst2HeaderSize + bankHeaderSize || std::memcmp (componentState.getData(), "VstW", 4) != 0)
        return {};

    const auto chunkSize = (size_t) juce::ByteOrder::bigEndianInt (componentState.begin() + vst2HeaderSize + bankHeaderSize - 4);
    const auto available = componentState.getSize() - vst2HeaderSize - bankHeaderSize;
    return { componentState.begin() + vst2HeaderSize + bankHeaderSize, std::min (chunkSize, available) };
}

/** The processor's own 36 bytes from a component state, or nothing if it has no bank. */
inline juce::MemoryBlock getProcessorState (const juce::MemoryBlock& componentState)
{
    const auto chunk = getChunk (componentState);
    return { chunk.getData(), std::min (chunk.getSize(), processorStateSize) };
}

/** The processor's own 36 bytes from the state an instance saves. */
inline juce::MemoryBlock getProcessorState (juce::AudioPluginInstance& instance)
{
    return getProcessorState (getComponentState (instance));
}

/** The bank alone: a component state without its VST2-compatible header. */
inline juce::MemoryBlock getBank (const juce::MemoryBlock& componentState)
{
    if (componentState.getSize() < vst2HeaderSize)
        return {};

    return { componentState.begin() + vst2HeaderSize, componentState.getSize() - vst2HeaderSize };
}

/** Hands `bytes` to the plug-in's component as its state, the way a host restores a project. */
inline void setComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (bytes.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

/** Wraps a processor state into a bank the way the plug-in writes its component state. */
inline juce::MemoryBlock wrapInBank (const juce::MemoryBlock& processorState)
{
    juce::MemoryOutputStream stream;

    for (auto field : { "VstW", "\0\0\0\x08", "\0\0\0\x01", "\0\0\0\0" })
        stream.write (field, 4);

    juce::MemoryBlock bank (bankHeaderSize, true);
    std::memcpy (bank.begin(), "CcnK", 4);
    std::memcpy (bank.begin() + 8, "FBCh", 4);
    bank[15] = 2;
    const auto size = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) processorState.getSize());
    std::memcpy (bank.begin() + bankHeaderSize - 4, &size, 4);
    stream << bank << processorState;
    return stream.getMemoryBlock();
}

/** A processor state followed by the framework's private data, as the component keeps them in
    its chunk. */
inline juce::MemoryBlock appendPrivateData (const juce::MemoryBlock& processorState, const juce::MemoryBlock& privateData)
{
    juce::MemoryOutputStream stream;
    stream << processorState;
    stream.writeInt64 (0);
    stream << privateData;
    stream.writeInt64 ((juce::int64) privateData.getSize());
    stream.write (privateDataIdentifier, std::strlen (privateDataIdentifier));
    return stream.getMemoryBlock();
}

/** A whole .vstpreset file holding `componentState` as its component chunk ("Comp"), as some
    hosts hand it to setState. `classID` is the component's class ID as 32 hexadecimal digits. */
inline juce::MemoryBlock wrapInPresetFile (const juce::MemoryBlock& componentState, const juce::String& classID)
{
    jassert (classID.length() == 32);
    juce::MemoryOutputStream stream;
    stream.write ("VST3", 4);
    stream.writeInt (1);
    stream.write (classID.toRawUTF8(), 32);
    stream.writeInt64 ((juce::int64) (presetFileHeaderSize + componentState.getSize()));
    stream << componentState;
    stream.write ("List", 4);
    stream.writeInt (1);
    stream.write ("Comp", 4);
    stream.writeInt64 ((juce::int64) presetFileHeaderSize);
    stream.writeInt64 ((juce::int64) componentState.getSize());
    return stream.getMemoryBlock();
}

} // namespace zenvar::test
