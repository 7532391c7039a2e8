#include "tools/split/UnknownLengthFlacStream.h"

#include <array>
#include <cstring>
#include <utility>

namespace zenvar::split
{

namespace
{
// The STREAMINFO block: "fLaC", a 4-byte block header (type 0, length 34), then 10 bytes of block
// and frame sizes and 20 + 3 + 5 bits of sample rate, channels and bit depth, after which the
// 36-bit total starts in the low nibble of byte 13 and fills bytes 14 to 17.
constexpr int streamInfoLength = 34;
constexpr int totalFieldOffsetInBlock = 13;
constexpr int totalFieldBytes = 5;

/** What is kept of each byte of the STREAMINFO body that this stream hides: the smallest and
    largest block size (bytes 0 to 3), and the total (the low nibble of byte 13, bytes 14 to 17;
    the high nibble of byte 13 belongs to the bit depth). */
constexpr std::array<std::pair<int, unsigned char>, 9> hiddenBytes { { { 0, 0x00 }, { 1, 0x00 }, { 2, 0x00 }, { 3, 0x00 },
                                                                       { 13, 0xf0 }, { 14, 0x00 }, { 15, 0x00 }, { 16, 0x00 }, { 17, 0x00 } } };
constexpr int blockHeaderBytes = 4;
constexpr int streamInfoType = 0;
constexpr int invalidBlockType = 127;

/** Where the "fLaC" marker is: at the start, or after the ID3v2 tags that FLAC decoders skip. */
juce::int64 findMarker (juce::InputStream& file)
{
    juce::int64 position = 0;
    char tag[10] {};

    while (file.setPosition (position) && file.read (tag, 10) == 10 && std::memcmp (tag, "ID3", 3) == 0)
    {
        // The tag's size is "syncsafe": four 7-bit groups; a footer adds another 10 bytes.
        const auto size = ((tag[6] & 0x7f) << 21) | ((tag[7] & 0x7f) << 14) | ((tag[8] & 0x7f) << 7) | (tag[9] & 0x7f);
        position += 10 + (juce::int64) size + ((tag[5] & 0x10) != 0 ? 10 : 0);
    }

    return position;
}

/** Where the STREAMINFO block's body starts in `file`, when its metadata is what the decoder will
    find and believe: the marker, then STREAMINFO (34 bytes) as the first block and no other, and
    every block within the file up to the last. The decoder takes a STREAMINFO block wherever it
    meets one, of any length, and a later one replaces the first; it also reserves memory for a
    seek table of the size the table's header claims. A header outside these rules is damaged. */
std::optional<juce::int64> findStreamInfo (juce::InputStream& file)
{
    const auto marker = findMarker (file);
    const auto fileBytes = file.getTotalLength();
    std::array<unsigned char, 4> bytes {};

    if (! file.setPosition (marker) || file.read (bytes.data(), 4) != 4 || std::memcmp (bytes.data(), "fLaC", 4) != 0)
        return {};

    for (auto blockStart = marker + 4;; )
    {
        if (! file.setPosition (blockStart) || file.read (bytes.data(), blockHeaderBytes) != blockHeaderBytes)
            return {};

        const auto isLast = (bytes[0] & 0x80) != 0;
        const auto type = bytes[0] & 0x7f;
        const auto length = (juce::int64) ((bytes[1] << 16) | (bytes[2] << 8) | bytes[3]);
        const auto isFirst = blockStart == marker + 4;

        if (isFirst != (type == streamInfoType) || (isFirst && length != streamInfoLength) || type == invalidBlockType)
            return {};

        blockStart += blockHeaderBytes + length;

        if (blockStart > fileBytes)
            return {};

        if (isLast)
            return marker + 4 + blockHeaderBytes;
    }
}
} // namespace

//==============================================================================
UnknownLengthFlacStream::UnknownLengthFlacStream (const juce::File& flacFile)
    : CheckedFileStream (flacFile)
{
    juce::FileInputStream header (flacFile);

    if (! header.failedToOpen())
        streamInfoOffset = findStreamInfo (header);
}

int UnknownLengthFlacStream::read (void* destBuffer, int maxBytesToRead)
{
    const auto start = getPosition();
    const auto bytesRead = CheckedFileStream::read (destBuffer, maxBytesToRead);

    if (! streamInfoOffset.has_value() || bytesRead <= 0)
        return bytesRead;

    auto* bytes = static_cast<unsigned char*> (destBuffer);

    for (const auto& [offsetInBlock, kept] : hiddenBytes)
    {
        const auto position = *streamInfoOffset + offsetInBlock - start;

        if (position >= 0 && position < bytesRead)
            bytes[position] &= kept;
    }

    return bytesRead;
}

bool UnknownLengthFlacStream::hasIntactMetadata (const juce::File& file)
{
    juce::FileInputStream stream (file);
    return ! stream.failedToOpen() && findStreamInfo (stream).has_value();
}

std::optional<juce::int64> UnknownLengthFlacStream::readDeclaredTotal (const juce::File& file)
{
    juce::FileInputStream stream (file);
    const auto blockOffset = stream.failedToOpen() ? std::optional<juce::int64>() : findStreamInfo (stream);
    const auto fieldOffset = blockOffset.has_value() ? std::optional<juce::int64> (*blockOffset + totalFieldOffsetInBlock) : std::nullopt;
    std::array<unsigned char, totalFieldBytes> field {};

    if (! fieldOffset.has_value() || ! stream.setPosition (*fieldOffset) || stream.read (field.data(), (int) field.size()) != (int) field.size())
        return {};

    auto total = (juce::int64) (field[0] & 0x0f);

    for (size_t i = 1; i < field.size(); ++i)
        total = (total << 8) | field[i];

    if (total == 0)
        return {};

    return total;
}

} // namespace zenvar::split
