#pragma once

#include "tools/split/CheckedFileStream.h"

#include <optional>

namespace zenvar::split
{

/** A FLAC file as it reads with its STREAMINFO total-samples field set to 0, "unknown", and its
    block-size fields set to 0.

    JUCE 7.0.5's FLAC reader takes its length from the total (cut to 32 bits) and returns silence
    for whatever the decoder does not deliver; told that the total is unknown, it instead decodes
    the whole stream once and counts the samples the decoder really delivers. The decoder numbers
    the frames of a fixed-block-size stream by the block size that STREAMINFO claims, and fills
    what looks like a gap between two frames with up to 5 s of silence: a block size claimed too
    large would add silence after every frame. With the block sizes hidden, it delivers the frames
    as they are. Reading through this stream therefore gives a reader whose length is what the file
    holds, whatever its header says. It reads the file as a CheckedFileStream, left unrestricted
    for FLAC since the decoder reads ahead; any other file, whose metadata this stream does not
    find, it reads as it is. [main thread] */
class UnknownLengthFlacStream : public CheckedFileStream
{
public:
    explicit UnknownLengthFlacStream (const juce::File& flacFile);

    /** True when the metadata of `file` is laid out as the FLAC format prescribes (STREAMINFO
        first and only once, every block within the file), so that the decoder reads the total
        this stream hides and no other; a file that fails is damaged. */
    static bool hasIntactMetadata (const juce::File& file);

    /** The total number of samples per channel that the STREAMINFO block of `file` announces;
        nothing when it has none or leaves the total open (0). */
    static std::optional<juce::int64> readDeclaredTotal (const juce::File& file);

    int read (void* destBuffer, int maxBytesToRead) override;

private:
    std::optional<juce::int64> streamInfoOffset; // where the STREAMINFO block's body starts

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnknownLengthFlacStream)
};

} // namespace zenvar::split
