#pragma once

// Good audio files made in memory by the framework's writers, and the means to damage them: where
// their chunks and header fields lie, and how to overwrite or cut them. Shared by the damaged-input
// and damaged-header tests of zenvar-split.

#include "EncodedAudio.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace zenvar::test
{

/** Noise and a sine per channel; a shorter signal is the start of a longer one. */
inline juce::AudioBuffer<float> makeSignal (int numChannels, int numSamples)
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
inline const GoodFile wavFile { [] { return new juce::WavAudioFormat(); }, 2, 44100.0, 16, ".wav" };
inline const GoodFile aiffFile { [] { return new juce::AiffAudioFormat(); }, 1, 48000.0, 24, ".aiff" };
inline const GoodFile flacFile { [] { return new juce::FlacAudioFormat(); }, 2, 44100.0, 16, ".flac" };
// clang-format on

//==============================================================================
/** Where the header of the chunk `id` starts in a RIFF or FORM file. */
inline size_t findChunk (const juce::MemoryBlock& file, const char* id, bool isBigEndian)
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

inline void setBytes (juce::MemoryBlock& file, size_t offset, std::initializer_list<juce::uint8> values)
{
    for (const auto value : values)
        file[offset++] = (char) value;
}

inline void setLittleEndian (juce::MemoryBlock& file, size_t offset, juce::uint32 value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        file[offset + (size_t) i] = (char) (value >> (8 * i));
}

inline void setBigEndian (juce::MemoryBlock& file, size_t offset, juce::uint32 value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        file[offset + (size_t) i] = (char) (value >> (8 * (numBytes - 1 - i)));
}

inline juce::MemoryBlock cutTo (const juce::MemoryBlock& file, size_t numBytes)
{
    return { file.getData(), std::min (numBytes, file.getSize()) };
}

// WAV: "RIFF" size "WAVE", then chunks; the fmt chunk's body holds format, channels, rate, ...
inline size_t wavData (const juce::MemoryBlock& f) { return findChunk (f, "data", false); }
inline size_t wavFormat (const juce::MemoryBlock& f) { return findChunk (f, "fmt ", false); }

// AIFF: COMM holds channels (2 bytes), frames (4), bits (2), rate (10-byte extended float);
// SSND holds an offset and a block size (4 bytes each) before its samples.
inline size_t aiffCommon (const juce::MemoryBlock& f) { return findChunk (f, "COMM", true); }
inline size_t aiffSound (const juce::MemoryBlock& f) { return findChunk (f, "SSND", true); }

// FLAC: "fLaC", a 4-byte block header, then STREAMINFO, which starts with the 16-bit minimum block
// size (byte 8 of the file); its 20-bit sample rate starts at byte 18 and its 36-bit total in the
// low nibble of byte 21.
inline int getFlacBlockSize (const juce::MemoryBlock& f)
{
    return ((juce::uint8) f[8] << 8) | (juce::uint8) f[9];
}

inline void setFlacSampleRate (juce::MemoryBlock& f, juce::uint32 rate)
{
    setBytes (f, 18, { (juce::uint8) (rate >> 12), (juce::uint8) (rate >> 4), (juce::uint8) (((rate & 0xf) << 4) | ((juce::uint8) f[20] & 0x0f)) });
}

inline void setFlacTotal (juce::MemoryBlock& f, juce::uint64 total)
{
    f[21] = (char) (((juce::uint8) f[21] & 0xf0) | (juce::uint8) ((total >> 32) & 0x0f));
    setBigEndian (f, 22, (juce::uint32) total, 4);
}

} // namespace zenvar::test
