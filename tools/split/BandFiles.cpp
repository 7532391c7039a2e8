/*
 * Writes the four bands of a split into temporary files, one format writer per band, and moves
 * them onto their targets only after all are finished and read back. The constructor opens every
 * file and writer up front. write() or writeBand() append blocks and count samples per band.
 * commit() closes the writers, checks each file's length, channel count and rate against those
 * counts, then renames in band order. Integer formats get their samples converted through a
 * per-band scratch buffer, and every error is thrown as Failure.
 */
#include "tools/split/BandFiles.h"

#include "engine/vector/ExactlyEqual.h"
#include "tools/split/Failure.h"
#include "tools/split/IntegerSamples.h"

namespace zenvar::split
{

BandFiles::Targets BandFiles::planTargets (const juce::File& input, const juce::File& outputDirectory)
{
    // A default-constructed directory means none was chosen, so the files go beside the input.
    const auto folder = outputDirectory == juce::File() ? input.getParentDirectory() : outputDirectory;
    Targets planned;

    // Band numbers in names start at 1: song.wav gives song.band1.wav to song.band4.wav.
    for (size_t band = 0; band < planned.size(); ++band)
        planned[band] = folder.getChildFile (input.getFileNameWithoutExtension() + ".band" + juce::String (band + 1)
                                             + input.getFileExtension());

    return planned;
}

juce::int64 BandFiles::estimateFileBytes (const juce::AudioFormat& format, int numChannels, int bitsPerSample, juce::int64 numSamples)
{
    // JUCE writes WAV and AIFF headers of about a hundred bytes, and FLAC files with a few dozen
    // bytes of metadata. A FLAC block the encoder cannot compress costs its samples verbatim, plus
    // a frame header of under 20 bytes per 4096 samples and, for a stereo side channel, one more
    // bit per sample: at most a 16th more than the samples themselves.
    constexpr juce::int64 headerBytes = 64 * 1024;
    // Bytes per sample round up, so 24 bits take 3: 48000 stereo samples at 24 bits are 288000
    // bytes.
    const auto sampleBytes = numSamples * numChannels * ((bitsPerSample + 7) / 8);
    // Only FLAC gets the extra sixteenth; other formats add the header room alone.
    const auto frameOverheadBytes = dynamic_cast<const juce::FlacAudioFormat*> (&format) != nullptr ? sampleBytes / 16 : 0;

    return headerBytes + sampleBytes + frameOverheadBytes;
}

BandFiles::BandFiles (const Targets& bandTargets,
                      juce::AudioFormat& audioFormat,
                      double rate,
                      int channels,
                      int bitsPerSample)
    : format (audioFormat)
    , sampleRate (rate)
    , numChannels (channels)
    , targets (bandTargets)
{
    // Checked before any file is created, so an unusable bit depth leaves nothing behind.
    if (! format.getPossibleBitDepths().contains (bitsPerSample))
        throw Failure ("cannot write the band files as " + juce::String (bitsPerSample) + "-bit "
                       + format.getFormatName() + "s, and they must keep the input's bit depth");

    for (size_t band = 0; band < targets.size(); ++band)
    {
        // Each band's writer goes to its OutputFile's temporary stream, not to the target itself.
        files[band] = std::make_unique<OutputFile> (targets[band]);
        auto stream = files[band]->createStream();
        writers[band].reset (format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));

        if (writers[band] == nullptr)
            throw Failure ("cannot write " + targets[band].getFullPathName() + " as a " + format.getFormatName()
                           + " with " + juce::String (numChannels) + " channels at " + juce::String (sampleRate, 0)
                           + " Hz and " + juce::String (bitsPerSample) + " bits");

        // Released only once a writer exists; when createWriterFor fails, the unique_ptr still
        // owns and deletes the stream before the throw.
        stream.release(); // the writer owns it now
    }
}

BandFiles::~BandFiles()
{
    // The writers hold the temporary files open; close them before the files are dropped.
    for (auto& writer : writers)
        writer.reset();
}

void BandFiles::write (const SplitEngine::BandBuffers& bands, int numSamples)
{
    for (int band = 0; band < SplitEngine::numBands; ++band)
        writeBand (band, bands[(size_t) band], numSamples);
}

void BandFiles::writeBand (int band, const juce::AudioBuffer<float>& signal, int numSamples)
{
    auto& writer = *writers[(size_t) band];
    // Floating-point writers take the float buffer as it is; integer writers get a converted copy.
    const auto written = writer.isFloatingPoint() ? writer.writeFromAudioSampleBuffer (signal, 0, numSamples)
                                                  : writer.write (convertToIntegers (band, signal, numSamples), numSamples);

    if (! written)
        throw Failure ("writing " + targets[(size_t) band].getFullPathName() + " failed (is the disk full?)");

    // verifyFinishedFile expects each file to read back with exactly this count.
    samplesWritten[(size_t) band] += numSamples;
}

const int** BandFiles::convertToIntegers (int band, const juce::AudioBuffer<float>& signal, int numSamples)
{
    auto& integers = integerSamples[(size_t) band];
    // The scratch buffer only grows, so later blocks of the same or smaller size reuse it.
    integers.samples.resize (std::max (integers.samples.size(), (size_t) (numChannels * numSamples)));
    integers.channels.assign ((size_t) numChannels + 1, nullptr); // the writer takes a null-terminated list

    for (int channel = 0; channel < numChannels; ++channel)
    {
        // Channels lie one after another in the flat buffer, numSamples apart.
        auto* destination = integers.samples.data() + channel * numSamples;
        convertToIntegerSamples (signal.getReadPointer (channel), destination, numSamples);
        integers.channels[(size_t) channel] = destination;
    }

    return integers.channels.data();
}

void BandFiles::commit()
{
    // Deleting a writer completes its file's header.
    for (auto& writer : writers)
        writer.reset();

    // All four files are checked before any is renamed, so a short file leaves every target
    // untouched.
    for (size_t band = 0; band < files.size(); ++band)
        verifyFinishedFile (band);

    for (size_t band = 0; band < files.size(); ++band)
    {
        try
        {
            files[band]->commit();
        }
        catch (const Failure&)
        {
            // Earlier bands are already renamed onto their targets; deleting them keeps the four
            // files all or nothing.
            for (size_t moved = 0; moved < band; ++moved)
                targets[moved].deleteFile();

            throw;
        }
    }
}

void BandFiles::verifyFinishedFile (size_t band) const
{
    const auto& file = *files[band];
    // The reader owns the stream once it opens; true asks the format to delete the stream if
    // opening fails.
    const std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::FileInputStream (file.getTemporaryFile()), true));

    // The rate must match bit for bit, since the reader should report the very rate the writer was
    // created with.
    if (! file.isWhollyWritten() || reader == nullptr || reader->lengthInSamples != samplesWritten[band] || (int) reader->numChannels != numChannels
        || ! zenvar::exactlyEqual (reader->sampleRate, sampleRate))
        throw Failure ("writing " + file.getTarget().getFullPathName()
                       + " did not complete (is the disk full?); no band file was written");
}

} // namespace zenvar::split
