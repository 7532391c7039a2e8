#include "tools/split/SampleDataChunk.h"

#include <limits>

namespace zenvar::split
{

namespace
{
constexpr int chunkName (const char* name) noexcept
{
    // Chunk ids are read as little-endian ints, as JUCE's readers read them.
    return (int) ((juce::uint32) (juce::uint8) name[0] | ((juce::uint32) (juce::uint8) name[1] << 8)
                  | ((juce::uint32) (juce::uint8) name[2] << 16) | ((juce::uint32) (juce::uint8) name[3] << 24));
}

/** Where a chunk of `bytes` (padded to even) starting at `start` ends; the largest position when a
    damaged 64-bit size would carry it past that. */
juce::int64 getChunkEnd (juce::int64 start, juce::int64 bytes) noexcept
{
    constexpr auto largest = std::numeric_limits<juce::int64>::max();
    return bytes >= largest - start - 1 ? largest : start + bytes + (bytes & 1);
}

/** RIFF and RF64: the last "data" chunk within the RIFF size, as WavAudioFormatReader takes it. */
std::optional<SampleDataChunk> findWavData (juce::InputStream& file, bool isRF64)
{
    juce::int64 end = 0;
    juce::int64 rf64DataBytes = 0;

    if (isRF64)
        file.skipNextBytes (4); // the size field is -1; the ds64 chunk holds the sizes
    else
        end = (juce::int64) (juce::uint32) file.readInt() + file.getPosition();

    const auto startOfRiffChunk = file.getPosition();

    if (file.readInt() != chunkName ("WAVE"))
        return {};

    if (isRF64)
    {
        if (file.readInt() != chunkName ("ds64"))
            return {};

        const auto length = (juce::uint32) file.readInt();

        if (length < 28)
            return {};

        const auto chunkEnd = file.getPosition() + length + (length & 1);
        const auto riffBytes = file.readInt64();
        end = riffBytes < 0 ? std::numeric_limits<juce::int64>::max() : getChunkEnd (startOfRiffChunk, riffBytes);
        rf64DataBytes = file.readInt64();
        file.setPosition (chunkEnd);
    }

    std::optional<SampleDataChunk> found;

    while (file.getPosition() < end && ! file.isExhausted())
    {
        const auto type = file.readInt();
        const auto length = (juce::uint32) file.readInt();
        auto chunkEnd = file.getPosition() + length + (length & 1);

        if (type == chunkName ("data"))
        {
            const auto declared = isRF64 ? rf64DataBytes : (juce::int64) length;

            if (isRF64 && rf64DataBytes > 0)
                chunkEnd = getChunkEnd (file.getPosition(), rf64DataBytes);

            found = SampleDataChunk { file.getPosition(), std::max ((juce::int64) 0, declared), {} };
        }

        file.setPosition (chunkEnd);
    }

    return found;
}

bool isKnownAiffChunk (int type) noexcept
{
    for (const auto* name : { "FVER", "COMM", "SSND", "MARK", "COMT", "INST", "basc", "cate" })
        if (type == chunkName (name))
            return true;

    return false;
}

/** AIFF and AIFC: the SSND chunk and the COMM chunk's frame count, as AiffAudioFormatReader finds
    them: it stops at an unknown FVER version, and at the first chunk it does not know once it has
    seen FVER, COMM and SSND. */
std::optional<SampleDataChunk> findAiffData (juce::InputStream& file)
{
    const auto length = file.readIntBigEndian(); // signed, as JUCE reads it
    const auto end = file.getPosition() + length;
    const auto formType = file.readInt();

    if (formType != chunkName ("AIFF") && formType != chunkName ("AIFC"))
        return {};

    std::optional<SampleDataChunk> found;
    std::optional<juce::int64> commonFrames;
    bool invalid = false, hasVersion = false;

    while (file.getPosition() < end && ! file.isExhausted())
    {
        const auto type = file.readInt();
        const auto chunkLength = (juce::uint32) file.readIntBigEndian();
        const auto chunkStart = file.getPosition();
        const auto chunkEnd = chunkStart + chunkLength;

        if (type == chunkName ("FVER"))
        {
            const auto version = file.readIntBigEndian();

            if (version != 0 && version != (int) 0xa2805140)
                break;

            hasVersion = true;
        }
        else if (type == chunkName ("COMM"))
        {
            file.skipNextBytes (2); // channels
            commonFrames = (juce::int64) (juce::uint32) file.readIntBigEndian();
        }
        else if (type == chunkName ("SSND"))
        {
            const auto offset = (juce::int64) file.readIntBigEndian();
            const auto dataBytes = (juce::int64) chunkLength - 8 - offset;

            // A negative or oversized offset would start the samples outside the chunk.
            invalid = offset < 0 || dataBytes < 0;
            found = SampleDataChunk { chunkStart + 8 + offset, std::max ((juce::int64) 0, dataBytes), {} };
        }
        else if (! isKnownAiffChunk (type) && hasVersion && commonFrames.has_value() && found.has_value())
        {
            break;
        }

        file.setPosition (chunkEnd + (chunkEnd & 1));
    }

    if (! found.has_value() || invalid)
        return {};

    found->declaredFrames = commonFrames;
    return found;
}
} // namespace

std::optional<SampleDataChunk> SampleDataChunk::find (juce::InputStream& file)
{
    file.setPosition (0);
    const auto type = file.readInt();

    if (type == chunkName ("RIFF") || type == chunkName ("RF64"))
        return findWavData (file, type == chunkName ("RF64"));

    if (type == chunkName ("FORM"))
        return findAiffData (file);

    return {};
}

} // namespace zenvar::split
