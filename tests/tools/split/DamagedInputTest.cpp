// zenvar-split on damaged input files: files cut short (also inside the header), size fields too
// large and too small, impossible channel counts and sample rates. Each file is built here from a
// good one, run through the real program within a time limit, and judged by its exit status, its
// message, the files left afterwards, and band files holding exactly the audio the input holds.

#include "EncodedAudio.h"
#include "ProgramProcess.h"
#include "ScratchFolder.h"

#include "tools/split/BandFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <optional>

using namespace zenvar::test;

namespace
{
constexpr int numFrames = 20480; // several FLAC blocks, whichever block size the encoder uses
constexpr int timeLimitMs = 30000;

/** Noise and a sine per channel; a shorter signal is the start of a longer one. */
juce::AudioBuffer<float> makeSignal (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> signal (numChannels, numSamples);
    juce::Random random (42);

    for (int n = 0; n < numSamples; ++n)
        for (int channel = 0; channel < numChannels; ++channel)
            signal.setSample (channel, n, 0.2f * (random.nextFloat() - 0.5f) + 0.5f * (float) std::sin (0.01 * n * (channel + 1)));

    return signal;
}

/** A good file in memory, as one of JUCE's writers makes it, with what a test needs to damage it. */
struct GoodFile
{
    std::function<juce::AudioFormat*()> makeFormat;
    int numChannels;
    double sampleRate;
    int bitsPerSample;
    const char* extension;

    juce::MemoryBlock encode (int numSamples) const
    {
        const std::unique_ptr<juce::AudioFormat> format (makeFormat());
        auto bytes = encodeAudio (*format, makeSignal (numChannels, numSamples), sampleRate, bitsPerSample);
        EXPECT_GT (bytes.getSize(), 0u) << "no writer for " << extension;
        return bytes;
    }
};

// clang-format off
const GoodFile wavFile { [] { return new juce::WavAudioFormat(); }, 2, 44100.0, 16, ".wav" };
const GoodFile aiffFile { [] { return new juce::AiffAudioFormat(); }, 1, 48000.0, 24, ".aiff" };
const GoodFile flacFile { [] { return new juce::FlacAudioFormat(); }, 2, 44100.0, 16, ".flac" };
// clang-format on

//==============================================================================
/** Where the header of the chunk `id` starts in a RIFF or FORM file. */
size_t findChunk (const juce::MemoryBlock& file, const char* id, bool isBigEndian)
{
    const auto* bytes = static_cast<const char*> (file.getData());

    for (size_t position = 12; position + 8 <= file.getSize();)
    {
        if (std::memcmp (bytes + position, id, 4) == 0)
            return position;

        const auto length = isBigEndian ? juce::ByteOrder::bigEndianInt (bytes + position + 4) : juce::ByteOrder::littleEndianInt (bytes + position + 4);
        position += 8 + length + (length & 1);
    }

    ADD_FAILURE() << "no " << id << " chunk";
    return 0;
}

void setBytes (juce::MemoryBlock& file, size_t offset, std::initializer_list<juce::uint8> values)
{
    for (const auto value : values)
        file[offset++] = (char) value;
}

void setLittleEndian (juce::MemoryBlock& file, size_t offset, juce::uint32 value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        file[offset + (size_t) i] = (char) (value >> (8 * i));
}

void setBigEndian (juce::MemoryBlock& file, size_t offset, juce::uint32 value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        file[offset + (size_t) i] = (char) (value >> (8 * (numBytes - 1 - i)));
}

juce::MemoryBlock cutTo (const juce::MemoryBlock& file, size_t numBytes)
{
    return { file.getData(), std::min (numBytes, file.getSize()) };
}

// WAV: "RIFF" size "WAVE", then chunks; the fmt chunk's body holds format, channels, rate, ...
size_t wavData (const juce::MemoryBlock& f) { return findChunk (f, "data", false); }
size_t wavFormat (const juce::MemoryBlock& f) { return findChunk (f, "fmt ", false); }

// AIFF: COMM holds channels (2 bytes), frames (4), bits (2), rate (10-byte extended float);
// SSND holds an offset and a block size (4 bytes each) before its samples.
size_t aiffCommon (const juce::MemoryBlock& f) { return findChunk (f, "COMM", true); }
size_t aiffSound (const juce::MemoryBlock& f) { return findChunk (f, "SSND", true); }

// FLAC: "fLaC", a 4-byte block header, then STREAMINFO, which starts with the 16-bit minimum block
// size (byte 8 of the file); its 20-bit sample rate starts at byte 18 and its 36-bit total in the
// low nibble of byte 21.
int getFlacBlockSize (const juce::MemoryBlock& f)
{
    return ((juce::uint8) f[8] << 8) | (juce::uint8) f[9];
}

void setFlacSampleRate (juce::MemoryBlock& f, juce::uint32 rate)
{
    setBytes (f, 18, { (juce::uint8) (rate >> 12), (juce::uint8) (rate >> 4), (juce::uint8) (((rate & 0xf) << 4) | ((juce::uint8) f[20] & 0x0f)) });
}

void setFlacTotal (juce::MemoryBlock& f, juce::uint64 total)
{
    f[21] = (char) (((juce::uint8) f[21] & 0xf0) | (juce::uint8) ((total >> 32) & 0x0f));
    setBigEndian (f, 22, (juce::uint32) total, 4);
}

//==============================================================================
using Damage = std::function<juce::MemoryBlock (const juce::MemoryBlock& good)>;

struct DamagedCase
{
    const char* what;
    const GoodFile& good;
    Damage damage;
    int exitCode;
    const char* message;
    int framesInBandFiles;                      // -1: no band file may appear
    std::optional<juce::int64> announcedFrames; // for a warning naming both lengths
};

/** Stops with exit status 1 and `message`, writing nothing. */
DamagedCase refused (const char* what, const GoodFile& good, Damage damage, const char* message)
{
    return { what, good, std::move (damage), 1, message, -1, {} };
}

/** Splits `frames` without a word: the header announces no more than the file holds. */
DamagedCase splitQuietly (const char* what, const GoodFile& good, Damage damage, int frames)
{
    return { what, good, std::move (damage), 0, "", frames, {} };
}

/** Splits the `frames` present, warns that the header announced `announced`, and exits 4. */
DamagedCase splitWithWarning (const char* what, const GoodFile& good, Damage damage, int frames, juce::int64 announced)
{
    return { what, good, std::move (damage), 4, "is damaged", frames, announced };
}

const char* const unreadable = "it is not a WAV, AIFF or FLAC file, or it is damaged";
const char* const noSampleData = "its header is damaged or cut short before the audio data";
const char* const noAudio = "holds no audio: its header announces";

std::vector<DamagedCase> makeWavCases()
{
    constexpr int bytesPerFrame = 4;

    // clang-format off
    return {
        refused ("WAV cut inside the RIFF header", wavFile, [] (auto& f) { return cutTo (f, 6); }, unreadable),
        refused ("WAV cut inside the fmt chunk", wavFile, [] (auto& f) { return cutTo (f, wavFormat (f) + 12); }, unreadable),
        refused ("WAV cut after the data chunk's header", wavFile, [] (auto& f) { return cutTo (f, wavData (f) + 8); }, noAudio),
        refused ("WAV cut inside its first frame", wavFile, [] (auto& f) { return cutTo (f, wavData (f) + 8 + 3); }, noAudio),
        splitWithWarning ("WAV cut in half", wavFile, [] (auto& f) { return cutTo (f, wavData (f) + 8 + numFrames / 2 * bytesPerFrame); }, numFrames / 2, numFrames),
        splitWithWarning ("WAV cut inside a frame", wavFile, [] (auto& f) { return cutTo (f, wavData (f) + 8 + 5000 * bytesPerFrame + 3); }, 5000, numFrames),
        splitWithWarning ("WAV data size 4 GiB", wavFile, [] (auto f) { setLittleEndian (f, wavData (f) + 4, 0xfffffff0, 4); return f; }, numFrames, 0xfffffff0 / bytesPerFrame),
        splitQuietly ("WAV data size too small", wavFile, [] (auto f) { setLittleEndian (f, wavData (f) + 4, 1000 * bytesPerFrame, 4); return f; }, 1000),
        splitQuietly ("WAV RIFF size too large", wavFile, [] (auto f) { setLittleEndian (f, 4, 0xfffffff0, 4); return f; }, numFrames),
        refused ("WAV RIFF size ending before the data", wavFile, [] (auto f) { setLittleEndian (f, 4, (juce::uint32) wavData (f) - 8, 4); return f; }, noSampleData),
        refused ("WAV with 0 channels", wavFile, [] (auto f) { setLittleEndian (f, wavFormat (f) + 10, 0, 2); return f; }, unreadable),
        refused ("WAV with 65535 channels", wavFile, [] (auto f) { setLittleEndian (f, wavFormat (f) + 10, 65535, 2); return f; }, "has 65535 channels"),
        refused ("WAV at 0 Hz", wavFile, [] (auto f) { setLittleEndian (f, wavFormat (f) + 12, 0, 4); return f; }, unreadable),
        refused ("WAV at 2147483647 Hz", wavFile, [] (auto f) { setLittleEndian (f, wavFormat (f) + 12, 0x7fffffff, 4); return f; }, "sample rate of 2147483647 Hz"),
    };
    // clang-format on
}

std::vector<DamagedCase> makeAiffCases()
{
    constexpr int bytesPerFrame = 3;

    // clang-format off
    return {
        refused ("AIFF cut inside the FORM header", aiffFile, [] (auto& f) { return cutTo (f, 8); }, unreadable),
        refused ("AIFF cut inside the COMM chunk", aiffFile, [] (auto& f) { return cutTo (f, aiffCommon (f) + 14); }, unreadable),
        refused ("AIFF cut before the SSND chunk", aiffFile, [] (auto& f) { return cutTo (f, aiffSound (f)); }, noSampleData),
        refused ("AIFF cut after the SSND chunk's header", aiffFile, [] (auto& f) { return cutTo (f, aiffSound (f) + 16); }, noAudio),
        splitWithWarning ("AIFF cut in half", aiffFile, [] (auto& f) { return cutTo (f, aiffSound (f) + 16 + numFrames / 2 * bytesPerFrame + 2); }, numFrames / 2, numFrames),
        splitWithWarning ("AIFF frame count too large", aiffFile, [] (auto f) { setBigEndian (f, aiffCommon (f) + 10, 0x7ffffff0, 4); return f; }, numFrames, 0x7ffffff0),
        splitQuietly ("AIFF frame count too small", aiffFile, [] (auto f) { setBigEndian (f, aiffCommon (f) + 10, 1000, 4); return f; }, 1000),
        splitQuietly ("AIFF SSND size too large", aiffFile, [] (auto f) { setBigEndian (f, aiffSound (f) + 4, 0xfffffff0, 4); return f; }, numFrames),
        splitWithWarning ("AIFF SSND size too small", aiffFile, [] (auto f) { setBigEndian (f, aiffSound (f) + 4, 8 + 1000 * bytesPerFrame, 4); return f; }, 1000, numFrames),
        refused ("AIFF with 0 channels", aiffFile, [] (auto f) { setBigEndian (f, aiffCommon (f) + 8, 0, 2); return f; }, unreadable),
        refused ("AIFF with 65535 channels", aiffFile, [] (auto f) { setBigEndian (f, aiffCommon (f) + 8, 65535, 2); return f; }, "has 65535 channels"),
        refused ("AIFF at 0 Hz", aiffFile, [] (auto f) { setBytes (f, aiffCommon (f) + 16, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }); return f; }, unreadable),
        refused ("AIFF at 1073741823 Hz", aiffFile, [] (auto f) { setBytes (f, aiffCommon (f) + 16, { 0x40, 0x1c, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0 }); return f; }, "sample rate of 1073741823 Hz"),
    };
    // clang-format on
}

/** The FLAC cases. FLAC's STREAMINFO keeps the channel count in 3 bits (1 to 8), so 0 and 65535
    cannot be written. A file cut inside a frame is built from the encoding of a shorter signal:
    the encoder works block by block, so that file is the longer one's first frames, and the cut
    falls 100 bytes into the frame after them. The block size is the encoder's (libFLAC 1.4, which
    Debian's JUCE uses, writes 4096 samples at JUCE's setting; the 1.3.4 inside upstream JUCE 1152),
    read from the stream it wrote. */
std::vector<DamagedCase> makeFlacCases()
{
    const auto metadata = flacFile.encode (0);
    const auto metadataBytes = metadata.getSize();
    const auto wholeFrames = 3 * getFlacBlockSize (metadata);
    EXPECT_LT (wholeFrames, numFrames);
    const auto firstFrames = flacFile.encode (wholeFrames);
    const auto firstFramesBytes = firstFrames.getSize();
    const auto allFrames = flacFile.encode (numFrames);

    EXPECT_TRUE (allFrames.getSize() > firstFramesBytes + 100
                 && std::memcmp (juce::addBytesToPointer (allFrames.getData(), metadataBytes), juce::addBytesToPointer (firstFrames.getData(), metadataBytes), firstFramesBytes - metadataBytes) == 0)
        << "the first frames differ between the two encodings, so the cut would not fall where this test assumes";

    // clang-format off
    return {
        refused ("FLAC cut inside STREAMINFO", flacFile, [] (auto& f) { return cutTo (f, 30); }, unreadable),
        refused ("FLAC cut after its metadata", flacFile, [=] (auto& f) { return cutTo (f, metadataBytes); }, noAudio),
        splitWithWarning ("FLAC cut inside a frame", flacFile, [=] (auto& f) { return cutTo (f, firstFramesBytes + 100); }, wholeFrames, numFrames),
        splitWithWarning ("FLAC total too large", flacFile, [] (auto f) { setFlacTotal (f, 0x7fffffff0); return f; }, numFrames, 0x7fffffff0),
        splitWithWarning ("FLAC total too small", flacFile, [] (auto f) { setFlacTotal (f, 1000); return f; }, numFrames, 1000),
        refused ("FLAC at 0 Hz", flacFile, [] (auto f) { setFlacSampleRate (f, 0); return f; }, unreadable),
        refused ("FLAC at 1048575 Hz", flacFile, [] (auto f) { setFlacSampleRate (f, 0xfffff); return f; }, "sample rate of 1048575 Hz"),
    };
    // clang-format on
}

//==============================================================================
juce::StringArray expectedListing (const juce::String& inputName, const juce::String& extension, bool withBands)
{
    juce::StringArray names { inputName };

    for (int band = 1; withBands && band <= 4; ++band)
        names.add ("input.band" + juce::String (band) + extension);

    names.sort (false);
    return names;
}

void checkBandFiles (const ScratchFolder& scratch, const DamagedCase& c)
{
    const std::unique_ptr<juce::AudioFormat> format (c.good.makeFormat());

    // The bound follows from the frames the input really holds, not from its header.
    const auto largestAllowed = zenvar::split::BandFiles::estimateFileBytes (*format, c.good.numChannels, c.good.bitsPerSample, c.framesInBandFiles);

    for (int band = 1; band <= 4; ++band)
    {
        const auto file = scratch.getChildFile ("input.band" + juce::String (band) + c.good.extension);
        SCOPED_TRACE (file.getFileName());
        const std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, c.framesInBandFiles);
        EXPECT_EQ ((int) reader->numChannels, c.good.numChannels);
        EXPECT_LE (file.getSize(), largestAllowed);
    }
}
} // namespace

//==============================================================================
class ZenvarSplitDamagedInput : public ::testing::TestWithParam<const char*>
{
};

TEST_P (ZenvarSplitDamagedInput, SplitsOnlyWhatTheFileHoldsAndSaysSo)
{
    const juce::String formatName = GetParam();
    const auto cases = formatName == "WAV" ? makeWavCases() : (formatName == "AIFF" ? makeAiffCases() : makeFlacCases());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScratchFolder scratch;
        const auto input = scratch.getChildFile ("input" + juce::String (c.good.extension));
        const auto damaged = c.damage (c.good.encode (numFrames));
        ASSERT_TRUE (input.replaceWithData (damaged.getData(), damaged.getSize()));

        const auto run = ProgramProcess::runSplit ({ input.getFullPathName(), "--crossovers", "200,2000,8000" }, timeLimitMs);

        if (! run.finished)
        {
            ADD_FAILURE() << run.describe();
            continue;
        }

        EXPECT_EQ (run.exitCode, c.exitCode) << run.describe();
        EXPECT_TRUE (run.errors.contains (c.message)) << run.describe();

        const auto wroteBands = c.framesInBandFiles >= 0;
        EXPECT_EQ (scratch.listNames(), expectedListing (input.getFileName(), c.good.extension, wroteBands)) << run.describe();

        if (c.announcedFrames.has_value())
        {
            // The warning names both lengths, and the summary the true one.
            EXPECT_TRUE (run.errors.startsWith ("zenvar-split: warning: ")) << run.describe();
            EXPECT_TRUE (run.errors.contains ("(" + juce::String (*c.announcedFrames) + " samples), but the file holds")) << run.describe();
            EXPECT_TRUE (run.errors.contains ("(" + juce::String (c.framesInBandFiles) + " samples)")) << run.describe();
            EXPECT_TRUE (run.output.contains (juce::String (c.framesInBandFiles / c.good.sampleRate, 2) + " s of")) << run.describe();
        }
        else if (c.exitCode != 0)
        {
            EXPECT_TRUE (run.errors.startsWith ("zenvar-split: ")) << run.describe();
        }
        else
        {
            EXPECT_TRUE (run.errors.isEmpty()) << run.describe();
        }

        if (wroteBands)
            checkBandFiles (scratch, c);
    }
}

INSTANTIATE_TEST_SUITE_P (EachFormat, ZenvarSplitDamagedInput, ::testing::Values ("WAV", "AIFF", "FLAC"), [] (const auto& formatName) { return std::string (formatName.param); });
