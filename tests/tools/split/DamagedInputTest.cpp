// zenvar-split on damaged input files: files cut short (also inside the header), size fields too
// large and too small, impossible channel counts and sample rates. Each file is built here from a
// good one, run through the real program within a time limit, and judged by its exit status, its
// message, the files left afterwards, and band files holding exactly the audio the input holds.

#include "DamagedCase.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <optional>

using namespace zenvar::test;

namespace
{
constexpr int numFrames = 20480; // several FLAC blocks, whichever block size the encoder uses
constexpr int timeLimitMs = 30000;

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
        splitAndJudge (c, c.good.encode (numFrames), timeLimitMs);
    }
}

INSTANTIATE_TEST_SUITE_P (EachFormat, ZenvarSplitDamagedInput, ::testing::Values ("WAV", "AIFF", "FLAC"), [] (const auto& formatName) { return std::string (formatName.param); });
