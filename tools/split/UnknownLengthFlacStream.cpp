#include "tools/split/UnknownLengthFlacStream.h"

#include <array>
#include <cstring>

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

/** Where the "fLaC" marker is: at the start, or after an ID3v2 tag, which FLAC decoders skip. */
juce::int64 findMarker (juce::InputStream& file)
{
    char tag[10] {};

    if (file.read (tag, 10) != 10 || std::memcmp (tag, "ID3", 3) != 0)
        return 0;

    // The tag's size is "syncsafe": four 7-bit groups; a footer adds another 10 bytes.
    const auto size = ((tag[6] & 0x7f) << 21) | ((tag[7] & 0x7f) << 14) | ((tag[8] & 0x7f) << 7) | (tag[9] & 0x7f);
    return 10 + (juce::int64) size + ((tag[5] & 0x10) != 0 ? 10 : 0);
}

/** The offset of the total-samples field in `file`, when it starts with a STREAMINFO block. */
std::optional<juce::int64> findTotalField (juce::InputStream& file)
{
    const auto marker = findMarker (file);
    std::array<unsigned char, 8> header {};

    if (! file.setPosition (marker) || file.read (header.data(), (int) header.size()) != (int) header.size())
        return {};

    const auto isStreamInfo = std::memcmp (header.data(), "fLaC", 4) == 0 && (header[4] & 0x7f) == 0
                              && ((header[5] << 16) | (header[6] << 8) | header[7]) == streamInfoLength;

    if (! isStreamInfo)
        return {};

    return marker + (juce::int64) header.size() + totalFieldOffsetInBlock;
}
} // namespace

//==============================================================================
UnknownLengthFlacStream::UnknownLengthFlacStream (const juce::File& file)
    : CheckedFileStream (file)
{
    juce::FileInputStream header (file);

    if (! header.failedToOpen())
        totalFieldOffset = findTotalField (header);
}

int UnknownLengthFlacStream::read (void* destBuffer, int maxBytesToRead)
{
    const auto start = getPosition();
    const auto bytesRead = CheckedFileStream::read (destBuffer, maxBytesToRead);

    if (! totalFieldOffset.has_value() || bytesRead <= 0)
        return bytesRead;

    auto* bytes = static_cast<unsigned char*> (destBuffer);

    for (juce::int64 i = 0; i < totalFieldBytes; ++i)
    {
        const auto position = *totalFieldOffset + i - start;

        if (position >= 0 && position < bytesRead)
            bytes[position] &= (i == 0 ? 0xf0 : 0x00); // the first byte's high nibble is the bit depth's
    }

    return bytesRead;
}

std::optional<juce::int64> UnknownLengthFlacStream::readDeclaredTotal (const juce::File& file)
{
    juce::FileInputStream stream (file);
    const auto fieldOffset = stream.failedToOpen() ? std::optional<juce::int64>() : findTotalField (stream);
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
