// zenvar-split on files whose header claims what the file does not hold. Every length, size and
// format field of the WAV, RF64, AIFF and FLAC headers is set a little too large, far too large,
// to zero and to the most the field can hold, and metadata chunks and blocks claim more than the
// file holds, in a file otherwise as long as a clean one. Each run
// must answer as its row says (exit status, message or warning, band files holding what the file
// holds), and take no more than a few times the processor time that splitting the clean file
// takes in the same run: the work follows the bytes, not the claims.

#include "DamagedCase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

using namespace zenvar::test;

namespace
{
// Seconds of audio, so that the split's own work, not only starting the program, shows in the times.
constexpr int numFrames = 3 * 44100;
constexpr int timeLimitMs = 120000;

// A damaged file may take this many times the processor time of the clean one: refusals take
// less, splits about the same; a run that follows a header's claim takes many times more.
constexpr double allowedTimeRatio = 3.0;

const char* const unreadable = "it is not a WAV, AIFF or FLAC file, or it is damaged";
const char* const damagedHeader = "its header is damaged";
const char* const tooLowRate = "too low for any crossover";

//==============================================================================
// WAV: the RIFF size at byte 4; the fmt chunk's body holds format (2 bytes), channels (2), sample
// rate (4), byte rate (4), block align (2), bits per sample (2).
size_t wavChannels (const juce::MemoryBlock& f) { return wavFormat (f) + 10; }
size_t wavRate (const juce::MemoryBlock& f) { return wavFormat (f) + 12; }
size_t wavBits (const juce::MemoryBlock& f) { return wavFormat (f) + 22; }
size_t wavDataSize (const juce::MemoryBlock& f) { return wavData (f) + 4; }

Damage setWav (size_t (*field) (const juce::MemoryBlock&), juce::uint32 value, int numBytes)
{
    return [=] (auto f) { setLittleEndian (f, field (f), value, numBytes); return f; };
}

Damage setRiffSize (juce::uint32 value)
{
    return [=] (auto f) { setLittleEndian (f, 4, value, 4); return f; };
}

/** The RIFF or FORM size `extraBytes` beyond what the file holds after it. */
Damage growOuterSize (juce::uint32 extraBytes, bool bigEndian)
{
    return [=] (auto f)
    {
        const auto size = (juce::uint32) f.getSize() - 8 + extraBytes;
        bigEndian ? setBigEndian (f, 4, size, 4) : setLittleEndian (f, 4, size, 4);
        return f;
    };
}

/** A chunk appended at the end of a RIFF or FORM file, holding `bytes` but claiming `claimed`
    bytes; the outer size grows by what it holds. */
Damage appendChunk (const char* id, juce::MemoryBlock bytes, juce::uint32 claimed, bool bigEndian)
{
    return [=] (auto f)
    {
        const auto outerSize = (juce::uint32) (f.getSize() - 8 + 8 + bytes.getSize());
        bigEndian ? setBigEndian (f, 4, outerSize, 4) : setLittleEndian (f, 4, outerSize, 4);
        juce::MemoryBlock header (id, 4);
        header.setSize (8, true);
        bigEndian ? setBigEndian (header, 4, claimed, 4) : setLittleEndian (header, 4, claimed, 4);
        f.append (header.getData(), header.getSize());
        f.append (bytes.getData(), bytes.getSize());
        return f;
    };
}

/** A LIST adtl chunk with one label, the chunk claiming `claimed` bytes. */
Damage appendLabelList (juce::uint32 claimed)
{
    juce::MemoryOutputStream body;
    body.write ("adtl", 4);
    body.write ("labl", 4);
    body.writeInt (8);
    body.writeInt (1);
    body.write ("cue", 4);
    return appendChunk ("LIST", body.getMemoryBlock(), claimed, false);
}

/** A MARK chunk of 2 bytes: the count of markers that should follow, and none. */
Damage appendMarkers (juce::uint16 count)
{
    const juce::uint8 bytes[] { (juce::uint8) (count >> 8), (juce::uint8) count };
    return appendChunk ("MARK", juce::MemoryBlock (bytes, 2), 2, true);
}

/** The WAV file as RF64: "RF64", a size of -1, then a ds64 chunk holding the RIFF size, the data
    size and the sample count (8 bytes each) and an empty table, and the data chunk's size -1. */
juce::MemoryBlock toRf64 (const juce::MemoryBlock& wav)
{
    const auto data = wavData (wav);
    const auto dataBytes = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (wav.getData(), data + 4));
    juce::MemoryOutputStream out;
    out.write ("RF64", 4);
    out.writeInt (-1);
    out.write ("WAVE", 4);
    out.write ("ds64", 4);
    out.writeInt (28);
    out.writeInt64 ((juce::int64) wav.getSize() - 8 + 36);
    out.writeInt64 (dataBytes);
    out.writeInt64 (dataBytes / 4);
    out.writeInt (0);
    out.write (juce::addBytesToPointer (wav.getData(), 12), data - 12); // the fmt chunk
    out.write ("data", 4);
    out.writeInt (-1);
    out.write (juce::addBytesToPointer (wav.getData(), data + 8), wav.getSize() - data - 8);
    return out.getMemoryBlock();
}

/** The RF64 file with one of its ds64 fields (0: RIFF size, 1: data size, 2: sample count) set. */
Damage setRf64 (int field, juce::uint64 value)
{
    return [=] (auto& f)
    {
        auto rf64 = toRf64 (f);
        setLittleEndian (rf64, 20 + 8 * (size_t) field, (juce::uint32) value, 4);
        setLittleEndian (rf64, 24 + 8 * (size_t) field, (juce::uint32) (value >> 32), 4);
        return rf64;
    };
}

//==============================================================================
// AIFF: the FORM size at byte 4; COMM holds channels (2 bytes), frames (4), bits (2) and the rate
// (10-byte extended float); SSND holds an offset and a block size (4 bytes each) before its samples.
size_t aiffChannels (const juce::MemoryBlock& f) { return aiffCommon (f) + 8; }
size_t aiffFrames (const juce::MemoryBlock& f) { return aiffCommon (f) + 10; }
size_t aiffBits (const juce::MemoryBlock& f) { return aiffCommon (f) + 14; }
size_t aiffRate (const juce::MemoryBlock& f) { return aiffCommon (f) + 16; }
size_t aiffSoundSize (const juce::MemoryBlock& f) { return aiffSound (f) + 4; }
size_t aiffSoundOffset (const juce::MemoryBlock& f) { return aiffSound (f) + 8; }

Damage setAiff (size_t (*field) (const juce::MemoryBlock&), juce::uint32 value, int numBytes)
{
    return [=] (auto f) { setBigEndian (f, field (f), value, numBytes); return f; };
}

/** The rate field as an extended float: exponent and the top 32 bits of the mantissa. */
Damage setAiffRate (std::initializer_list<juce::uint8> bytes)
{
    return [=] (auto f) { setBytes (f, aiffRate (f), bytes); return f; };
}

Damage setFormSize (juce::uint32 value)
{
    return [=] (auto f) { setBigEndian (f, 4, value, 4); return f; };
}

//==============================================================================
// FLAC: "fLaC", the STREAMINFO block's header (type and 24-bit length) at byte 4, then its body:
// block sizes (2 + 2 bytes) at byte 8, frame sizes (3 + 3) at byte 12, then 20 bits of sample rate,
// 3 of channels - 1, 5 of bits - 1 and the 36-bit total from byte 18 on.
Damage setFlacChannels (int channels)
{
    return [=] (auto f) { f[20] = (char) (((juce::uint8) f[20] & 0xf1) | ((channels - 1) << 1)); return f; };
}

Damage setFlacBits (int bits)
{
    return [=] (auto f)
    {
        f[20] = (char) (((juce::uint8) f[20] & 0xfe) | ((bits - 1) >> 4));
        f[21] = (char) (((juce::uint8) f[21] & 0x0f) | (((bits - 1) & 0x0f) << 4));
        return f;
    };
}

/** The 36-bit total that starts in the low nibble of the byte at `offset`. */
void setFlacTotalAt (juce::MemoryBlock& f, size_t offset, juce::uint64 total)
{
    f[offset] = (char) (((juce::uint8) f[offset] & 0xf0) | (juce::uint8) ((total >> 32) & 0x0f));
    setBigEndian (f, offset + 1, (juce::uint32) total, 4);
}

Damage setFlacTotalTo (juce::uint64 total)
{
    return [=] (auto f) { setFlacTotal (f, total); return f; };
}

Damage setFlacRate (juce::uint32 rate)
{
    return [=] (auto f) { setFlacSampleRate (f, rate); return f; };
}

/** Bytes 8 to 17: the smallest and largest block (2 bytes each) and frame (3 bytes each). */
Damage setFlacSizes (juce::uint32 blockSize, juce::uint32 frameSize)
{
    return [=] (auto f)
    {
        setBigEndian (f, 8, blockSize, 2);
        setBigEndian (f, 10, blockSize, 2);
        setBigEndian (f, 12, frameSize, 3);
        setBigEndian (f, 15, frameSize, 3);
        return f;
    };
}

/** A PADDING block between STREAMINFO and the frames, whose length field claims `claimed` bytes
    while the block holds 16. The decoder skips a block by its claim. */
Damage insertPadding (juce::uint32 claimed)
{
    return [=] (auto& f)
    {
        const auto streamInfoEnd = (size_t) 8 + 34;
        juce::MemoryOutputStream out;
        out.write (f.getData(), streamInfoEnd);
        out.writeByte (1); // PADDING, not the last block
        out.writeByte ((char) (claimed >> 16));
        out.writeByte ((char) (claimed >> 8));
        out.writeByte ((char) claimed);
        out.writeRepeatedByte (0, 16);
        out.write (juce::addBytesToPointer (f.getData(), streamInfoEnd), f.getSize() - streamInfoEnd);
        auto padded = out.getMemoryBlock();
        padded[4] = (char) ((juce::uint8) padded[4] & 0x7f); // STREAMINFO is no longer the last block
        return padded;
    };
}

/** A second STREAMINFO block after the first, a copy of it announcing `total` samples. */
Damage insertSecondStreamInfo (juce::uint64 total)
{
    return [=] (auto& f)
    {
        constexpr size_t blockStart = 4, blockEnd = 8 + 34;
        juce::MemoryBlock second (juce::addBytesToPointer (f.getData(), blockStart), blockEnd - blockStart);
        setFlacTotalAt (second, 4 + 13, total);

        juce::MemoryBlock file (f.getData(), blockEnd);
        file[blockStart] = (char) ((juce::uint8) file[blockStart] & 0x7f); // the first is no longer the last block
        file.append (second.getData(), second.getSize());
        file.append (juce::addBytesToPointer (f.getData(), blockEnd), f.getSize() - blockEnd);
        return file;
    };
}

/** Bytes before "fLaC" that are no ID3 tag (the decoder skips them), and a total of `total`. */
Damage prependJunk (juce::uint64 total)
{
    return [=] (auto f)
    {
        setFlacTotal (f, total);
        juce::MemoryBlock junk ("junk", 4);
        junk.append (f.getData(), f.getSize());
        return junk;
    };
}

/** The STREAMINFO block's length field set to `length`, and a total of `total`. */
Damage setFlacStreamInfoLength (juce::uint32 length, juce::uint64 total)
{
    return [=] (auto f)
    {
        setFlacTotal (f, total);
        setBigEndian (f, 5, length, 3);
        return f;
    };
}

//==============================================================================
std::vector<DamagedCase> makeCases()
{
    constexpr juce::uint32 wavFrameBytes = 4, aiffFrameBytes = 3;
    constexpr juce::uint64 threeHours = 3 * 3600 * 44100; // within the 32 bits the framework's reader keeps of a total
    const auto wavDataBytes = (juce::uint32) numFrames * wavFrameBytes;

    // clang-format off
    return {
        splitQuietly ("WAV RIFF size a little too large", wavFile, growOuterSize (2, false), numFrames),
        splitQuietly ("WAV RIFF size far too large", wavFile, setRiffSize (0x7fffffff), numFrames),
        refused ("WAV RIFF size zero", wavFile, setRiffSize (0), unreadable),
        splitQuietly ("WAV RIFF size at its maximum", wavFile, setRiffSize (0xffffffff), numFrames),
        splitWithWarning ("WAV data size a frame too large", wavFile, setWav (wavDataSize, wavDataBytes + wavFrameBytes, 4), numFrames, numFrames + 1),
        splitWithWarning ("WAV data size far too large", wavFile, setWav (wavDataSize, 0x7ffffff0, 4), numFrames, 0x7ffffff0 / wavFrameBytes),
        splitQuietly ("WAV data size zero", wavFile, setWav (wavDataSize, 0, 4), 0),
        splitWithWarning ("WAV data size at its maximum", wavFile, setWav (wavDataSize, 0xffffffff, 4), numFrames, 0xffffffff / wavFrameBytes),
        refused ("WAV channels one too many", wavFile, setWav (wavChannels, 3, 2), "has 3 channels"),
        refused ("WAV channels far too many", wavFile, setWav (wavChannels, 1000, 2), "has 1000 channels"),
        refused ("WAV channels zero", wavFile, setWav (wavChannels, 0, 2), unreadable),
        refused ("WAV channels at their maximum", wavFile, setWav (wavChannels, 65535, 2), "has 65535 channels"),
        splitQuietly ("WAV sample rate a little too high", wavFile, setWav (wavRate, 44101, 4), numFrames),
        refused ("WAV sample rate far too high", wavFile, setWav (wavRate, 10000000, 4), "sample rate of 10000000 Hz"),
        refused ("WAV sample rate zero", wavFile, setWav (wavRate, 0, 4), unreadable),
        refused ("WAV sample rate at its maximum", wavFile, setWav (wavRate, 0xffffffff, 4), unreadable),
        refused ("WAV sample rate too low for any crossover", wavFile, setWav (wavRate, 40, 4), tooLowRate),
        refused ("WAV bits per sample one too many", wavFile, setWav (wavBits, 17, 2), "stores 17-bit samples"),
        splitQuietly ("WAV bits per sample far too many (taken from the byte rate)", wavFile, setWav (wavBits, 1000, 2), numFrames),
        refused ("WAV bits per sample zero", wavFile, setWav (wavBits, 0, 2), unreadable),
        splitQuietly ("WAV bits per sample at their maximum (taken from the byte rate)", wavFile, setWav (wavBits, 65535, 2), numFrames),

        splitQuietly ("WAV LIST chunk a little larger than the file", wavFile, appendLabelList (100), numFrames),
        splitQuietly ("WAV LIST chunk at its maximum size", wavFile, appendLabelList (0xffffffff), numFrames),
        splitQuietly ("WAV smpl chunk at its maximum size", wavFile, appendChunk ("smpl", juce::MemoryBlock (36, true), 0xfffffff0, false), numFrames),
        splitQuietly ("WAV cue chunk at its maximum size", wavFile, appendChunk ("cue ", juce::MemoryBlock (4, true), 0xfffffff0, false), numFrames),

        splitWithWarning ("RF64 data size a frame too large", wavFile, setRf64 (1, wavDataBytes + wavFrameBytes), numFrames, numFrames + 1),
        splitWithWarning ("RF64 data size far too large", wavFile, setRf64 (1, 1ull << 40), numFrames, (1ll << 40) / wavFrameBytes),
        splitQuietly ("RF64 data size zero", wavFile, setRf64 (1, 0), 0),
        splitWithWarning ("RF64 data size at its largest", wavFile, setRf64 (1, 0x7fffffffffffffffull), numFrames, 0x7fffffffffffffffll / wavFrameBytes),
        splitQuietly ("RF64 data size at its maximum (-1: no data)", wavFile, setRf64 (1, 0xffffffffffffffffull), 0),
        splitQuietly ("RF64 RIFF size far too large", wavFile, setRf64 (0, 1ull << 40), numFrames),
        splitQuietly ("RF64 RIFF size at its maximum", wavFile, setRf64 (0, 0x7fffffffffffffffull), numFrames),
        splitQuietly ("RF64 sample count far too large", wavFile, setRf64 (2, 1ull << 40), numFrames),
        splitQuietly ("RF64 sample count at its maximum", wavFile, setRf64 (2, 0xffffffffffffffffull), numFrames),

        splitQuietly ("AIFF FORM size a little too large", aiffFile, growOuterSize (2, true), numFrames),
        splitQuietly ("AIFF FORM size far too large", aiffFile, setFormSize (0x7fffffff), numFrames),
        refused ("AIFF FORM size zero", aiffFile, setFormSize (0), unreadable),
        refused ("AIFF FORM size at its maximum", aiffFile, setFormSize (0xffffffff), unreadable),
        splitWithWarning ("AIFF frame count one too many", aiffFile, setAiff (aiffFrames, numFrames + 1, 4), numFrames, numFrames + 1),
        splitWithWarning ("AIFF frame count far too large", aiffFile, setAiff (aiffFrames, 0x7ffffff0, 4), numFrames, 0x7ffffff0),
        splitQuietly ("AIFF frame count zero", aiffFile, setAiff (aiffFrames, 0, 4), 0),
        refused ("AIFF frame count at its maximum", aiffFile, setAiff (aiffFrames, 0xffffffff, 4), damagedHeader),
        refused ("AIFF channels two too many", aiffFile, setAiff (aiffChannels, 3, 2), "has 3 channels"),
        refused ("AIFF channels far too many", aiffFile, setAiff (aiffChannels, 1000, 2), "has 1000 channels"),
        refused ("AIFF channels zero", aiffFile, setAiff (aiffChannels, 0, 2), unreadable),
        refused ("AIFF channels at their maximum", aiffFile, setAiff (aiffChannels, 65535, 2), "has 65535 channels"),
        refused ("AIFF bits one too many", aiffFile, setAiff (aiffBits, 25, 2), "stores 25-bit samples"),
        refused ("AIFF bits far too many", aiffFile, setAiff (aiffBits, 1000, 2), "stores 1000-bit samples"),
        refused ("AIFF bits zero", aiffFile, setAiff (aiffBits, 0, 2), "stores 0-bit samples"),
        refused ("AIFF bits at their maximum", aiffFile, setAiff (aiffBits, 65535, 2), "stores 65535-bit samples"),
        splitQuietly ("AIFF sample rate a little too high", aiffFile, setAiffRate ({ 0x40, 0x0e, 0xbb, 0x81, 0, 0, 0, 0, 0, 0 }), numFrames),
        refused ("AIFF sample rate far too high", aiffFile, setAiffRate ({ 0x40, 0x16, 0x98, 0x96, 0x80, 0, 0, 0, 0, 0 }), "sample rate of 10000000 Hz"),
        refused ("AIFF sample rate zero", aiffFile, setAiffRate ({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }), unreadable),
        refused ("AIFF sample rate at its maximum", aiffFile, setAiffRate ({ 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff }), unreadable),
        refused ("AIFF sample rate too low for any crossover", aiffFile, setAiffRate ({ 0x40, 0x04, 0xa0, 0, 0, 0, 0, 0, 0, 0 }), tooLowRate),
        splitQuietly ("AIFF SSND size a little too large", aiffFile, setAiff (aiffSoundSize, 8 + (juce::uint32) numFrames * aiffFrameBytes + 3, 4), numFrames),
        splitQuietly ("AIFF SSND size far too large", aiffFile, setAiff (aiffSoundSize, 0x7ffffff0, 4), numFrames),
        refused ("AIFF SSND size zero", aiffFile, setAiff (aiffSoundSize, 0, 4), noSampleData),
        splitQuietly ("AIFF SSND size at its maximum", aiffFile, setAiff (aiffSoundSize, 0xffffffff, 4), numFrames),
        splitWithWarning ("AIFF SSND offset a frame too large", aiffFile, setAiff (aiffSoundOffset, aiffFrameBytes, 4), numFrames - 1, numFrames),
        refused ("AIFF SSND offset far too large", aiffFile, setAiff (aiffSoundOffset, 0x7ffffff0, 4), noSampleData),
        refused ("AIFF SSND offset at its maximum", aiffFile, setAiff (aiffSoundOffset, 0xffffffff, 4), noSampleData),

        splitQuietly ("AIFF MARK count at its maximum, no markers", aiffFile, appendMarkers (0xffff), numFrames),
        splitQuietly ("AIFF INST chunk at its maximum size", aiffFile, appendChunk ("INST", juce::MemoryBlock (20, true), 0xfffffff0, true), numFrames),

        splitWithWarning ("FLAC total one too many", flacFile, setFlacTotalTo (numFrames + 1), numFrames, numFrames + 1),
        splitWithWarning ("FLAC total far too large", flacFile, setFlacTotalTo (1ull << 35), numFrames, 1ll << 35),
        splitQuietly ("FLAC total zero (unknown)", flacFile, setFlacTotalTo (0), numFrames),
        splitWithWarning ("FLAC total at its maximum", flacFile, setFlacTotalTo ((1ull << 36) - 1), numFrames, (1ll << 36) - 1),
        splitQuietly ("FLAC sample rate a little too high", flacFile, setFlacRate (44101), numFrames),
        refused ("FLAC sample rate far too high", flacFile, setFlacRate (1000000), "sample rate of 1000000 Hz"),
        refused ("FLAC sample rate zero", flacFile, setFlacRate (0), unreadable),
        refused ("FLAC sample rate at its maximum", flacFile, setFlacRate (0xfffff), "sample rate of 1048575 Hz"),
        refused ("FLAC sample rate too low for any crossover", flacFile, setFlacRate (40), tooLowRate),
        refused ("FLAC channels one too many", flacFile, setFlacChannels (3), "has 3 channels"),
        refused ("FLAC channels at their maximum", flacFile, setFlacChannels (8), "has 8 channels"),
        refused ("FLAC bits one too many", flacFile, setFlacBits (17), "cannot write the band files as 17-bit"),
        refused ("FLAC bits at their maximum", flacFile, setFlacBits (32), "cannot write the band files as 32-bit"),
        refused ("FLAC bits at their minimum", flacFile, setFlacBits (1), "cannot write the band files as 1-bit"),
        splitQuietly ("FLAC block and frame sizes zero", flacFile, setFlacSizes (0, 0), numFrames),
        splitQuietly ("FLAC block and frame sizes at their maximum", flacFile, setFlacSizes (0xffff, 0xffffff), numFrames),
        refused ("FLAC STREAMINFO length one too large, total three hours", flacFile, setFlacStreamInfoLength (35, threeHours), unreadable),
        refused ("FLAC STREAMINFO length zero", flacFile, setFlacStreamInfoLength (0, numFrames), unreadable),
        refused ("FLAC STREAMINFO length at its maximum", flacFile, setFlacStreamInfoLength (0xffffff, numFrames), unreadable),
        refused ("FLAC metadata block a little longer than the file", flacFile, insertPadding (1u << 20), unreadable),
        refused ("FLAC metadata block at its maximum length", flacFile, insertPadding (0xffffff), unreadable),
        refused ("FLAC second STREAMINFO, total three hours", flacFile, insertSecondStreamInfo (threeHours), unreadable),
        refused ("FLAC stream after bytes that are no tag, total three hours", flacFile, prependJunk (threeHours), unreadable),
    };
    // clang-format on
}
} // namespace

//==============================================================================
TEST (ZenvarSplitDamagedHeader, AnswersEachClaimFromTheBytesInTimeInProportionToThem)
{
    // The clean file of each format, timed in this run: the slowest of two runs, so that a
    // moment's load on the machine does not make the bound tighter than it is.
    std::map<const GoodFile*, double> cleanCpuSeconds;

    for (const auto* good : { &wavFile, &aiffFile, &flacFile })
    {
        SCOPED_TRACE (juce::String ("clean ") + good->extension);
        const auto clean = splitQuietly ("clean", *good, [] (auto& f) { return f; }, numFrames);
        const auto first = splitAndJudge (clean, good->encode (numFrames), timeLimitMs);
        const auto second = splitAndJudge (clean, good->encode (numFrames), timeLimitMs);
        ASSERT_TRUE (first.has_value() && second.has_value());
        cleanCpuSeconds[good] = std::max (*first, *second);
    }

    double largestRatio = 0.0;
    juce::String slowestCase;

    for (const auto& c : makeCases())
    {
        SCOPED_TRACE (c.what);
        const auto cpuSeconds = splitAndJudge (c, c.good.encode (numFrames), timeLimitMs);

        if (! cpuSeconds.has_value())
            continue;

        const auto ratio = *cpuSeconds / cleanCpuSeconds[&c.good];
        EXPECT_LE (ratio, allowedTimeRatio) << *cpuSeconds << " s of processor time, against " << cleanCpuSeconds[&c.good] << " s for the clean file";

        if (ratio > largestRatio)
        {
            largestRatio = ratio;
            slowestCase = c.what;
        }
    }

    std::cout << "largest ratio of processor time to the clean file's: " << juce::String (largestRatio, 2) << " (" << slowestCase << ")" << std::endl;
}
