// Writes the seed corpus of the input fuzzer: a short signal in every sample format zenvar-split
// reads, mono and stereo: WAV (8-, 16-, 24- and 32-bit integer, 32-bit float, and RF64), AIFF
// (8-, 16-, 24- and 32-bit integer), AIFC (32-bit float, and 16-bit little-endian) and FLAC (16 and
// 24 bits). WAV and AIFF are laid out here byte by byte, since the framework's writers make neither
// 32-bit integer files nor AIFC; FLAC comes from the framework's writer. Run it by hand when the
// formats read change, and commit what it writes:
//
//   zenvar-write-input-seeds tests/fuzz/input-corpus

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <functional>

namespace
{
constexpr int numFrames = 100;
constexpr int sampleRate = 44100;

enum class Encoding
{
    integer,
    floatingPoint
};

/** A sine and a second one an octave up, at half scale, channel by channel. */
float getSample (int channel, int frame)
{
    return 0.5f * (float) std::sin (0.06 * frame * (channel + 1)) + 0.25f * (float) std::sin (0.12 * frame);
}

/** The samples interleaved as `bits`-bit integers or 32-bit floats, in either byte order. 8-bit
    WAV samples are unsigned, as the format has them. */
juce::MemoryBlock encodeSamples (int numChannels, int bits, Encoding encoding, bool bigEndian, bool unsigned8Bit)
{
    juce::MemoryOutputStream out;
    const auto bytesPerSample = bits / 8;

    for (int frame = 0; frame < numFrames; ++frame)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto value = getSample (channel, frame);
            juce::uint32 word;

            if (encoding == Encoding::floatingPoint)
                std::memcpy (&word, &value, 4);
            else
                word = (juce::uint32) (juce::int32) std::lround (value * (double) ((1ll << (bits - 1)) - 1)) + (unsigned8Bit ? 128u : 0u);

            for (int i = 0; i < bytesPerSample; ++i)
                out.writeByte ((char) (word >> (8 * (bigEndian ? bytesPerSample - 1 - i : i))));
        }
    }

    return out.getMemoryBlock();
}

//==============================================================================
void writeChunk (juce::MemoryOutputStream& out, const char* id, const juce::MemoryBlock& body, bool bigEndian)
{
    out.write (id, 4);
    bigEndian ? out.writeIntBigEndian ((int) body.getSize()) : out.writeInt ((int) body.getSize());
    out << body;

    if ((body.getSize() & 1) != 0)
        out.writeByte (0);
}

juce::MemoryBlock makeWav (int numChannels, int bits, Encoding encoding, bool asRf64)
{
    juce::MemoryOutputStream format;
    format.writeShort (encoding == Encoding::floatingPoint ? 3 : 1);
    format.writeShort ((short) numChannels);
    format.writeInt (sampleRate);
    format.writeInt (sampleRate * numChannels * bits / 8);
    format.writeShort ((short) (numChannels * bits / 8));
    format.writeShort ((short) bits);

    const auto samples = encodeSamples (numChannels, bits, encoding, false, bits == 8);
    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);

    if (asRf64)
    {
        // ds64: the RIFF size, the data size, the sample count and an empty table.
        juce::MemoryOutputStream ds64;
        ds64.writeInt64 (4 + 36 + 24 + 8 + (juce::int64) samples.getSize());
        ds64.writeInt64 ((juce::int64) samples.getSize());
        ds64.writeInt64 (numFrames);
        ds64.writeInt (0);
        writeChunk (body, "ds64", ds64.getMemoryBlock(), false);
    }

    writeChunk (body, "fmt ", format.getMemoryBlock(), false);

    if (asRf64)
    {
        body.write ("data", 4);
        body.writeInt (-1); // the ds64 chunk holds the size
        body << samples;
    }
    else
    {
        writeChunk (body, "data", samples, false);
    }

    juce::MemoryOutputStream file;
    file.write (asRf64 ? "RF64" : "RIFF", 4);
    file.writeInt (asRf64 ? -1 : (int) body.getDataSize());
    file << body.getMemoryBlock();
    return file.getMemoryBlock();
}

/** The sample rate as the 80-bit extended float that AIFF's COMM chunk holds. */
void writeExtended (juce::MemoryOutputStream& out, int rate)
{
    int exponent = 0;

    while ((rate >> (exponent + 1)) != 0)
        ++exponent;

    out.writeShortBigEndian ((short) (16383 + exponent));
    out.writeInt64BigEndian ((juce::int64) ((juce::uint64) rate << (63 - exponent)));
}

/** AIFF for big-endian integers; AIFC with `compression` ("fl32", "sowt") otherwise. */
juce::MemoryBlock makeAiff (int numChannels, int bits, Encoding encoding, const char* compression)
{
    const auto isAifc = compression != nullptr;
    const auto bigEndian = ! isAifc || std::strcmp (compression, "sowt") != 0;

    juce::MemoryOutputStream common;
    common.writeShortBigEndian ((short) numChannels);
    common.writeIntBigEndian (numFrames);
    common.writeShortBigEndian ((short) bits);
    writeExtended (common, sampleRate);

    if (isAifc)
    {
        common.write (compression, 4);
        common.writeByte (0); // an empty Pascal string names the compression, padded to even length
        common.writeByte (0);
    }

    juce::MemoryOutputStream sound;
    sound.writeIntBigEndian (0); // offset
    sound.writeIntBigEndian (0); // block size
    sound << encodeSamples (numChannels, bits, encoding, bigEndian, false);

    juce::MemoryOutputStream body;
    body.write (isAifc ? "AIFC" : "AIFF", 4);

    if (isAifc)
    {
        juce::MemoryOutputStream version;
        version.writeIntBigEndian ((int) 0xa2805140);
        writeChunk (body, "FVER", version.getMemoryBlock(), true);
    }

    writeChunk (body, "COMM", common.getMemoryBlock(), true);
    writeChunk (body, "SSND", sound.getMemoryBlock(), true);

    juce::MemoryOutputStream file;
    file.write ("FORM", 4);
    file.writeIntBigEndian ((int) body.getDataSize());
    file << body.getMemoryBlock();
    return file.getMemoryBlock();
}

juce::MemoryBlock makeFlac (int numChannels, int bits)
{
    juce::AudioBuffer<float> signal (numChannels, numFrames);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int frame = 0; frame < numFrames; ++frame)
            signal.setSample (channel, frame, getSample (channel, frame));

    juce::MemoryBlock bytes;
    juce::FlacAudioFormat flac;
    auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));

    if (writer == nullptr)
        return {};

    stream.release(); // the writer owns it now
    writer->writeFromAudioSampleBuffer (signal, 0, numFrames);
    writer.reset();
    return bytes;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: zenvar-write-input-seeds <folder>\n");
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();
    bool allWritten = true;

    const auto write = [&] (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        allWritten = allWritten && bytes.getSize() > 0 && folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
    };

    for (const auto numChannels : { 1, 2 })
    {
        const juce::String layout = numChannels == 1 ? "mono" : "stereo";

        for (const auto bits : { 8, 16, 24, 32 })
        {
            write ("wav-" + layout + "-" + juce::String (bits) + ".wav", makeWav (numChannels, bits, Encoding::integer, false));
            write ("aiff-" + layout + "-" + juce::String (bits) + ".aiff", makeAiff (numChannels, bits, Encoding::integer, nullptr));
        }

        write ("wav-" + layout + "-float.wav", makeWav (numChannels, 32, Encoding::floatingPoint, false));
        write ("aifc-" + layout + "-float.aifc", makeAiff (numChannels, 32, Encoding::floatingPoint, "fl32"));

        for (const auto bits : { 16, 24 })
            write ("flac-" + layout + "-" + juce::String (bits) + ".flac", makeFlac (numChannels, bits));
    }

    write ("rf64-stereo-16.wav", makeWav (2, 16, Encoding::integer, true));
    write ("aifc-stereo-16-little-endian.aifc", makeAiff (2, 16, Encoding::integer, "sowt"));

    if (! allWritten)
    {
        std::fprintf (stderr, "zenvar-write-input-seeds: could not write every seed into %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    std::printf ("input seeds written to %s\n", folder.getFullPathName().toRawUTF8());
    return 0;
}
