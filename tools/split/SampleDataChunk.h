#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zenvar::split
{

/** Where a WAV (RIFF or RF64) or AIFF file keeps its samples, and how much of them its header
    announces, found by walking the file's chunks the way JUCE 7.0.5's readers walk them.

    JUCE's readers take the header's word for the length: past the end of the file they return
    silence, and the AIFF reader leaves its data offset unset when there is no SSND chunk. With
    the data's place and the file's real size, InputFile reads only what is really there. */
struct SampleDataChunk
{
    /** Where the first frame starts, in bytes from the start of the file. */
    juce::int64 offsetInBytes = 0;

    /** The bytes of sample data the chunk's size field announces (for AIFF, after the SSND
        chunk's offset and block-size fields). */
    juce::int64 declaredBytes = 0;

    /** AIFF only: the frame count of the COMM chunk, which is the length AIFF files announce. */
    std::optional<juce::int64> declaredFrames;

    /** Walks the chunks of `file` from its start; nothing when it is neither WAV nor AIFF, or when
        its header holds no usable sample data chunk (the file ends before it, a size field hides
        it, or its offset points outside the chunk). Leaves the stream's position anywhere. */
    static std::optional<SampleDataChunk> find (juce::InputStream& file);
};

} // namespace zenvar::split
