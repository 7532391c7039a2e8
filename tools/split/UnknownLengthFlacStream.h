#pragma once

#include "tools/split/CheckedFileStream.h"

#include <optional>

namespace zenvar::split
{

/** A FLAC file as it reads with its STREAMINFO total-samples field set to 0, "unknown".

    JUCE 7.0.5's FLAC reader takes its length from that field (cut to 32 bits) and returns silence
    for whatever the decoder does not deliver; told that the total is unknown, it instead decodes
    the whole stream once and counts the samples the decoder really delivers. Reading through this
    stream therefore gives a reader whose length is what the file holds, whatever its header says.
    It reads the file as a CheckedFileStream left unrestricted, since the decoder reads ahead.
    [main thread] */
class UnknownLengthFlacStream : public CheckedFileStream
{
public:
    explicit UnknownLengthFlacStream (const juce::File& file);

    /** The total number of samples per channel that the STREAMINFO block of `file` announces;
        nothing when it has none or leaves the total open (0). */
    static std::optional<juce::int64> readDeclaredTotal (const juce::File& file);

    int read (void* destBuffer, int maxBytesToRead) override;

private:
    std::optional<juce::int64> totalFieldOffset; // the byte whose low nibble starts the 36-bit field

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnknownLengthFlacStream)
};

} // namespace zenvar::split
