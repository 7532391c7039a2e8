/*
 * Serves the audio readers through a buffered stream that owns the file. Until restrictTo() is
 * called, read() passes straight through. After it, read() checks each request against the allowed
 * span, and any short or refused read sets the flag.
 */
#include "tools/split/CheckedFileStream.h"

namespace zenvar::split
{

namespace
{
constexpr int readAheadBytes = 256 * 1024;
} // namespace

CheckedFileStream::CheckedFileStream (const juce::File& fileToRead)
    : file (new juce::FileInputStream (fileToRead))
    , source (file, readAheadBytes, true)
{
}

void CheckedFileStream::restrictTo (juce::Range<juce::int64> bytes) noexcept
{
    allowedBytes = bytes;
    isRestricted = true;
}

int CheckedFileStream::read (void* destBuffer, int maxBytesToRead)
{
    if (! isRestricted)
        return source.read (destBuffer, maxBytesToRead);

    // Example: position 1000 and 4096 bytes wanted gives [1000, 5096). If the data span ends at
    // 5000, the read is refused without reading anything.
    const auto wanted = juce::Range<juce::int64>::withStartAndLength (source.getPosition(), maxBytesToRead);

    if (! allowedBytes.contains (wanted))
    {
        failedRead = true;
        return 0;
    }

    const auto bytesRead = source.read (destBuffer, maxBytesToRead);

    if (bytesRead < maxBytesToRead)
        failedRead = true;

    return bytesRead;
}

} // namespace zenvar::split
