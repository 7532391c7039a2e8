#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace zenvar
{

/** The envelope in which the plug-in's VST3 layer (JUCE's wrapper) hands the processor's saved
    state to a host. Because the plug-in declares that it takes over from a VST2 version
    (JUCE_VST3_CAN_REPLACE_VST2 in plugin/CMakeLists.txt), the wrapper writes, big-endian:

    - a 16-byte header: "VstW", the length of the rest of this header (8), version 1, bypass flag;
    - a 160-byte VST2 bank header: "CcnK", the bank's size, "FBCh", version 2, the plug-in's ID
      and version, and at offset 156 the length of the chunk that follows;
    - the chunk: the processor's own bytes (zenvar::SavedState), then the framework's private data
      (the state of the bypass parameter it adds), which it strips again before the processor
      reads its state.

    Framework-free and header-only, so the tools and the tests that read or build such states all
    use this one description. [any thread]
*/
struct Vst3StateEnvelope
{
    static constexpr size_t headerSize = 16;
    static constexpr size_t bankHeaderSize = 160;
    static constexpr size_t bankChunkSizeOffset = 156;

    /** Where the chunk starts in a state the wrapper wrote. */
    static constexpr size_t chunkOffset = headerSize + bankHeaderSize;

    /** Where the chunk lies in a component state. */
    struct Chunk
    {
        size_t offset = 0;
        size_t size = 0;
    };

    //==============================================================================
    /** Finds the chunk in a component state as the wrapper reads one: after the "VstW" header
        and the "CcnK" bank header where they are present (without them, the whole state is the
        chunk). Nothing when a header is cut short or the bank claims more bytes than follow it. */
    static std::optional<Chunk> findChunk (const void* componentState, size_t numBytes) noexcept
    {
        const auto* bytes = static_cast<const uint8_t*> (componentState);
        size_t offset = 0;

        if (bytes == nullptr)
            return numBytes == 0 ? std::optional<Chunk> (Chunk {}) : std::nullopt;

        if (startsWith (bytes, numBytes, "VstW"))
        {
            if (numBytes < 8)
                return std::nullopt;

            const auto headerBytes = size_t { 8 } + readBigEndian (bytes + 4);

            if (headerBytes > numBytes)
                return std::nullopt;

            offset = headerBytes;
        }

        if (startsWith (bytes + offset, numBytes - offset, "CcnK"))
        {
            if (numBytes - offset < bankHeaderSize)
                return std::nullopt;

            const auto chunkSize = size_t { readBigEndian (bytes + offset + bankChunkSizeOffset) };

            if (chunkSize > numBytes - offset - bankHeaderSize)
                return std::nullopt;

            return Chunk { offset + bankHeaderSize, chunkSize };
        }

        return Chunk { offset, numBytes - offset };
    }

    /** A component state holding `chunk` as the wrapper writes one, bypass off. The bank's plug-in
        ID and version are written as given; a release build of the wrapper never reads them back
        (a debug build asserts that the ID is the plug-in's). */
    static std::vector<uint8_t> wrap (const void* chunk, size_t numBytes, uint32_t pluginId = 0, uint32_t pluginVersion = 0)
    {
        std::vector<uint8_t> state (chunkOffset, 0);
        writeBigEndian (state.data(), fourCharacterCode ("VstW"));
        writeBigEndian (state.data() + 4, static_cast<uint32_t> (headerSize - 8));
        writeBigEndian (state.data() + 8, 1);

        auto* bank = state.data() + headerSize;
        writeBigEndian (bank, fourCharacterCode ("CcnK"));
        writeBigEndian (bank + 4, static_cast<uint32_t> (bankHeaderSize - 8 + numBytes));
        writeBigEndian (bank + 8, fourCharacterCode ("FBCh"));
        writeBigEndian (bank + 12, 2);
        writeBigEndian (bank + 16, pluginId);
        writeBigEndian (bank + 20, pluginVersion);
        writeBigEndian (bank + bankChunkSizeOffset, static_cast<uint32_t> (numBytes));

        if (numBytes > 0)
            state.insert (state.end(), static_cast<const uint8_t*> (chunk), static_cast<const uint8_t*> (chunk) + numBytes);

        return state;
    }

private:
    static bool startsWith (const uint8_t* bytes, size_t numBytes, const char* magic) noexcept
    {
        return numBytes >= 4 && std::memcmp (bytes, magic, 4) == 0;
    }

    static uint32_t readBigEndian (const uint8_t* bytes) noexcept
    {
        return (uint32_t { bytes[0] } << 24) | (uint32_t { bytes[1] } << 16) | (uint32_t { bytes[2] } << 8) | uint32_t { bytes[3] };
    }

    static void writeBigEndian (uint8_t* bytes, uint32_t value) noexcept
    {
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<uint8_t> (value >> (24 - 8 * i));
    }

    static constexpr uint32_t fourCharacterCode (const char* code) noexcept
    {
        return (uint32_t (uint8_t (code[0])) << 24) | (uint32_t (uint8_t (code[1])) << 16) | (uint32_t (uint8_t (code[2])) << 8) | uint32_t (uint8_t (code[3]));
    }
};

} // namespace zenvar
