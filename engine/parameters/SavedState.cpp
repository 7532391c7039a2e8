/*
 * Converts a SavedState to and from its byte layout. toBytes() feeds the fields to a FieldWriter,
 * and fromBytes() pulls the same fields, in the same order, from a FieldReader. Both helpers keep
 * only a running byte position, so the call order is the layout and the two functions must change
 * together.
 */
#include "engine/parameters/SavedState.h"

#include <cstring>

namespace zenvar
{

namespace
{
constexpr size_t fieldSize = 4;

// The link group and the zoom factor, plus one field per crossover and per band.
static_assert (SavedState::sizeInBytes == fieldSize * (2 + numCrossovers + numBands));

/** Reads field after field from a block, little-endian, as zeros once the block runs out. */
class FieldReader
{
public:
    FieldReader (const void* data, size_t numBytes) noexcept
        : bytes (static_cast<const uint8_t*> (data))
        , size (data != nullptr ? numBytes : 0)
    {
    }

    uint32_t readBits() noexcept
    {
        uint32_t bits = 0;

        // A field is read only when all four of its bytes lie inside the block. A 34-byte block
        // therefore yields 0 for the last field (bytes 32..35), even though two of its bytes are
        // present.
        if (position + fieldSize <= size)
            for (size_t i = 0; i < fieldSize; ++i)
                bits |= static_cast<uint32_t> (bytes[position + i]) << (8 * i);

        // The position advances past the end as well, so every later field also reads as zero
        // rather than from a shifted position.
        position += fieldSize;
        return bits;
    }

    float readFloat() noexcept
    {
        const auto bits = readBits();
        float value;
        // Copying the bits instead of converting them keeps NaN payloads and negative zero exactly
        // as they were stored.
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

private:
    const uint8_t* bytes;
    size_t size;
    size_t position = 0;
};

/** Writes field after field into a state's bytes, little-endian. */
class FieldWriter
{
public:
    explicit FieldWriter (SavedState::Bytes& target) noexcept
        : bytes (target)
    {
    }

    void writeBits (uint32_t bits) noexcept
    {
        for (size_t i = 0; i < fieldSize; ++i)
            bytes[position + i] = static_cast<uint8_t> (bits >> (8 * i));

        position += fieldSize;
    }

    void writeFloat (float value) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        writeBits (bits);
    }

private:
    SavedState::Bytes& bytes;
    size_t position = 0;
};
} // namespace

SavedState::Bytes SavedState::toBytes() const noexcept
{
    Bytes bytes {};
    FieldWriter writer (bytes);
    // The link group is stored as its bit pattern: -1 becomes the bytes FF FF FF FF, and
    // fromBytes() casts them back to -1.
    writer.writeBits (static_cast<uint32_t> (linkGroup));

    for (const auto hz : crossoversHz)
        writer.writeFloat (hz);

    for (const auto value : bandSwitches)
        writer.writeFloat (value);

    writer.writeFloat (zoomFactor);
    return bytes;
}

SavedState SavedState::fromBytes (const void* data, size_t numBytes) noexcept
{
    FieldReader reader (data, numBytes);
    SavedState state;
    state.linkGroup = static_cast<int32_t> (reader.readBits());

    for (auto& hz : state.crossoversHz)
        hz = reader.readFloat();

    for (auto& value : state.bandSwitches)
        value = reader.readFloat();

    state.zoomFactor = reader.readFloat();
    return state;
}

} // namespace zenvar
