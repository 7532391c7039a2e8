#pragma once

#include "engine/parameters/CrossoverParameters.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <optional>

namespace zenvar::split
{

class CheckedFileStream;

/** The audio file to split, opened and checked before any work starts: it must exist, be a
    readable WAV, AIFF or FLAC file with one or two channels and a plausible sample rate, and hold
    at least one sample if its header announces any.

    Its length is what the file really holds, whatever the header claims: for WAV and AIFF the
    frames of the sample data chunk up to the end of the file, for FLAC the samples the decoder
    delivers. Reads never go past that, so a file cut short is split as far as it goes and never
    padded with silence; isDamaged() tells when the header announced another length. The file
    also supplies the format in which the band files are written, so they match it.
    [main thread] */
class InputFile
{
public:
    /** Opens `file`. Throws Failure (exit status 1), with a message naming the file and the
        trouble, when it is missing, a folder, unreadable, in another format, has a damaged header
        (FLAC metadata out of the format's order included), holds no audio although its header
        announces some, has more than two channels, or a sample rate that no crossover fits below
        half of. */
    explicit InputFile (const juce::File& file);
    ~InputFile();

    /** Reads `numSamples` from `startSample` into the start of `destination`, which has the file's
        channel count; the span must lie within getLengthInSamples(). Throws Failure when the file
        cannot be read in full (when it shrank while being split, for example). */
    void read (juce::AudioBuffer<float>& destination, juce::int64 startSample, int numSamples);

    /** Reads the next block, up to `blockSize` samples following the last block read (from the
        first sample on the first call), into the start of `destination`, which has the file's
        channel count and room for the block. Returns the samples read: `blockSize`, fewer for the
        last block, 0 once the whole file is read. Throws Failure as read() does. */
    int readNextBlock (juce::AudioBuffer<float>& destination, int blockSize);

    /** Called with each block read: the block (the file's channel count), the samples in it from
        its start, and the samples read so far. May throw to stop the reading. */
    using BlockUser = std::function<void (const juce::AudioBuffer<float>& block, int numSamples, juce::int64 samplesDone)>;

    /** Reads the whole file, from its first sample to its last, through readNextBlock() in blocks
        of `blockSize` samples (the last one shorter), and hands each to `useBlock`. readNextBlock()
        is all the reading zenvar-split does; the input fuzzer runs it through this. Throws Failure
        as read() does. */
    void readInBlocks (int blockSize, const BlockUser& useBlock);

    /** The format the file is in, to write the band files with. */
    juce::AudioFormat& getFormat() const noexcept { return *format; }

    const juce::File& getFile() const noexcept { return file; }
    int getNumChannels() const noexcept { return (int) reader->numChannels; }
    double getSampleRate() const noexcept { return reader->sampleRate; }
    int getBitsPerSample() const noexcept { return (int) reader->bitsPerSample; }

    /** The samples per channel really in the file (see the class comment). */
    juce::int64 getLengthInSamples() const noexcept { return lengthInSamples; }
    double getLengthInSeconds() const noexcept { return (double) lengthInSamples / getSampleRate(); }

    /** The samples per channel the header announces; nothing for a FLAC stream that leaves its
        total open. */
    std::optional<juce::int64> getDeclaredLengthInSamples() const noexcept { return declaredLengthInSamples; }

    /** True when the header announces another length than the file holds. */
    bool isDamaged() const noexcept { return declaredLengthInSamples.has_value() && *declaredLengthInSamples != lengthInSamples; }

    /** For the warning about a damaged file, e.g. "its header announces 1.00 s (44100 samples),
        but the file holds 0.23 s (10000 samples)". */
    juce::String describeDamage() const;

    /** For messages and the summary, e.g. "stereo, 44100 Hz, 24-bit WAV". */
    juce::String describe() const;

    /** The lowest sample rate refused: at it or below, no crossover the plug-in offers lies below
        half the rate, so a header announcing it is damaged. */
    static constexpr double minimumSampleRateHz = 2.0 * minimumCrossoverHz;

    /** The highest sample rate accepted (16 x 48 kHz, the highest rate audio files use); a higher
        one comes from a damaged header. */
    static constexpr double maximumSampleRateHz = 768000.0;

private:
    void openReader();
    void checkHeader() const;
    void measureWavOrAiff();
    void measureFlac();
    juce::String describeDuration (juce::int64 numSamples) const;

    juce::File file;
    juce::AudioFormatManager supportedFormats;
    juce::AudioFormat* format = nullptr;
    std::unique_ptr<juce::AudioFormatReader> reader;
    CheckedFileStream* checkedStream = nullptr; // owned by the reader; WAV and AIFF only
    juce::int64 lengthInSamples = 0;
    juce::int64 nextBlockStart = 0;
    std::optional<juce::int64> declaredLengthInSamples;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputFile)
};

} // namespace zenvar::split
