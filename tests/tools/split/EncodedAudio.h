#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace zenvar::test
{

/** `signal` as one of JUCE's writers writes it in `format`; empty when the writer refuses. */
inline juce::MemoryBlock encodeAudio (juce::AudioFormat& format, const juce::AudioBuffer<float>& signal, double sampleRate, int bitsPerSample)
{
    juce::MemoryBlock bytes;
    auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned int) signal.getNumChannels(), bitsPerSample, {}, 0));

    if (writer == nullptr)
        return {};

    stream.release(); // the writer owns it now
    writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
    writer.reset();   // completes the header, then hands the bytes over
    return bytes;
}

} // namespace zenvar::test
