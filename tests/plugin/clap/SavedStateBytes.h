#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace zenvar::test
{

/** Reading and editing the plug-in's saved state as a host holds it, for the CLAP suites: nine
    little-endian 4-byte fields, the link group (a signed integer) and then eight floats, the seven
    parameters in host order (crossovers in Hz) and the zoom factor. */
struct SavedStateBytes
{
    static constexpr size_t size = 36;
    static constexpr size_t linkGroupOffset = 0;
    static constexpr size_t zoomFactorOffset = 32;

    /** Where parameter `index` (0..6) is stored. */
    static constexpr size_t parameterOffset (size_t index) { return 4 + 4 * index; }

    static std::int32_t readInt (const std::vector<std::uint8_t>& bytes, size_t offset)
    {
        std::uint32_t value = 0;

        for (size_t i = 0; i < 4; ++i)
            value |= (std::uint32_t) bytes[offset + i] << (8 * i);

        return (std::int32_t) value;
    }

    static void writeInt (std::vector<std::uint8_t>& bytes, size_t offset, std::int32_t value)
    {
        for (size_t i = 0; i < 4; ++i)
            bytes[offset + i] = (std::uint8_t) ((std::uint32_t) value >> (8 * i));
    }

    static float readFloat (const std::vector<std::uint8_t>& bytes, size_t offset)
    {
        const auto bits = (std::uint32_t) readInt (bytes, offset);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    static void writeFloat (std::vector<std::uint8_t>& bytes, size_t offset, float value)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        writeInt (bytes, offset, (std::int32_t) bits);
    }
};

} // namespace zenvar::test
