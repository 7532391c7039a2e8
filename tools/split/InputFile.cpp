/*
 * Opens an audio file to split and works out how many samples it really holds. It accepts WAV,
 * AIFF, and FLAC with intact metadata, read through JUCE readers over an UnknownLengthFlacStream.
 * The constructor runs openReader, checkHeader, then measureFlac or measureWavOrAiff. Each throws
 * Failure with a user-facing message and relies on the reader, format and stream the earlier steps
 * set. Measuring may shorten the reader's length to the audio present and, for WAV and AIFF,
 * confine the stream to it. readNextBlock and readInBlocks then hand out that audio in order,
 * tracked by nextBlockStart.
 */
#include "tools/split/InputFile.h"

#include "tools/split/CheckedFileStream.h"
#include "tools/split/Failure.h"
#include "tools/split/SampleDataChunk.h"
#include "tools/split/UnknownLengthFlacStream.h"

namespace zenvar::split
{

namespace
{
juce::String getShortFormatName (const juce::AudioFormat& format)
{
    // JUCE's "WAV file" becomes "WAV"; a name without " file" is kept whole.
    return format.getFormatName().upToFirstOccurrenceOf (" file", false, true);
}

/** Names the format of a file this tool does not split, when JUCE knows it. Only the formats
    other than the three are tried: a WAV, AIFF or FLAC file that gets here is damaged, and the FLAC
    reader would decode a damaged stream with the block sizes its header claims. */
juce::String identifyOtherFormat (const juce::File& file)
{
    // Uses a manager of its own, holding only the formats this build enables besides the three, so
    // a damaged WAV, AIFF or FLAC file is never named as another format.
    juce::AudioFormatManager otherFormats;
   #if JUCE_USE_OGGVORBIS
    otherFormats.registerFormat (new juce::OggVorbisAudioFormat(), false);
   #endif
   #if JUCE_MAC || JUCE_IOS
    otherFormats.registerFormat (new juce::CoreAudioFormat(), false);
   #endif
   #if JUCE_USE_MP3AUDIOFORMAT
    otherFormats.registerFormat (new juce::MP3AudioFormat(), false);
   #endif
   #if JUCE_USE_WINDOWS_MEDIA_FORMAT
    otherFormats.registerFormat (new juce::WindowsMediaAudioFormat(), false);
   #endif

    if (const std::unique_ptr<juce::AudioFormatReader> other { otherFormats.createReaderFor (file) })
        return other->getFormatName().upToFirstOccurrenceOf (" file", false, true);

    return {};
}

/** JUCE 7.0.5's WAV and AIFF readers read the 16-bit channel count as a signed short, so 65535
    arrives as 4294967295; this is the count the header holds. */
juce::uint32 getChannelCountInHeader (const juce::AudioFormatReader& reader)
{
    // Counts up to 0xffff pass unchanged; larger ones keep their low 16 bits.
    return reader.numChannels > 0xffff ? (reader.numChannels & 0xffff) : reader.numChannels;
}

/** Likewise for the AIFF reader's 16-bit bit depth. */
juce::uint32 getBitDepthInHeader (const juce::AudioFormatReader& reader)
{
    return reader.bitsPerSample > 0xffff ? (reader.bitsPerSample & 0xffff) : reader.bitsPerSample;
}

bool isFlac (const juce::AudioFormat& format)
{
    return dynamic_cast<const juce::FlacAudioFormat*> (&format) != nullptr;
}
} // namespace

//==============================================================================
InputFile::InputFile (const juce::File& inputFile)
    : file (inputFile)
{
    const auto name = file.getFullPathName();

    // Tested first because existsAsFile is also false for a folder, which would otherwise get the
    // "cannot find" message.
    if (file.isDirectory())
        throw Failure (name + " is a folder, not an audio file");

    if (! file.existsAsFile())
        throw Failure ("cannot find the input file " + name);

    supportedFormats.registerFormat (new juce::WavAudioFormat(), true);
    supportedFormats.registerFormat (new juce::AiffAudioFormat(), false);

    // The FLAC reader meets only streams whose metadata is in the format's order, and through an
    // UnknownLengthFlacStream: it then counts what the decoder delivers, whatever the header says.
    if (UnknownLengthFlacStream::hasIntactMetadata (file))
        supportedFormats.registerFormat (new juce::FlacAudioFormat(), false);

    // Order matters: checkHeader needs the reader and format, and which measuring step runs
    // depends on that format. A FLAC file without intact metadata was never registered, so it
    // already failed in openReader.
    openReader();
    checkHeader();

    if (isFlac (*format))
        measureFlac();
    else
        measureWavOrAiff();

    // An empty file whose header also announces no samples passes; only a header promising audio
    // that is wholly absent is refused here. A partly missing file stays readable up to
    // lengthInSamples.
    if (lengthInSamples == 0 && declaredLengthInSamples.value_or (0) > 0)
        throw Failure (name + " holds no audio: its header announces " + describeDuration (*declaredLengthInSamples)
                       + ", but the file ends before the first sample");
}

InputFile::~InputFile() = default;

void InputFile::openReader()
{
    const auto name = file.getFullPathName();
    auto stream = std::make_unique<UnknownLengthFlacStream> (file);

    if (stream->failedToOpen())
        throw Failure ("cannot open the input file " + name + ": " + stream->getErrorMessage());

    // Taken before ownership moves into the reader, and stored only once a reader exists to hold
    // the stream.
    auto* streamToCheck = stream.get();
    reader.reset (supportedFormats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
    {
        // Reached only when none of the registered formats reads the file; probing for another
        // format lets the message name it.
        const auto otherFormat = identifyOtherFormat (file);

        if (otherFormat.isNotEmpty())
            throw Failure (name + " is in the " + otherFormat + " format, which zenvar-split does not split; it reads WAV, AIFF and FLAC");

        throw Failure ("cannot read " + name + ": it is not a WAV, AIFF or FLAC file, or it is damaged");
    }

    checkedStream = streamToCheck;

    for (int i = 0; i < supportedFormats.getNumKnownFormats(); ++i)
        if (supportedFormats.getKnownFormat (i)->getFormatName() == reader->getFormatName())
            format = supportedFormats.getKnownFormat (i);

    if (format == nullptr)
        throw Failure ("cannot read " + name + ": its header is damaged");
}

void InputFile::checkHeader() const
{
    const auto name = file.getFullPathName();
    const auto channels = getChannelCountInHeader (*reader);

    if (channels == 0 || ! (reader->sampleRate > 0.0) || reader->lengthInSamples < 0)
        throw Failure ("cannot read " + name + ": its header is damaged");

    if (channels > 2)
        throw Failure (name + " has " + juce::String (channels) + " channels; the plug-in splits mono and stereo signals only");

    if (reader->sampleRate <= minimumSampleRateHz)
        throw Failure ("cannot read " + name + ": its header announces a sample rate of " + juce::String ((juce::int64) reader->sampleRate)
                       + " Hz, too low for any crossover (" + juce::String (minimumCrossoverHz, 0)
                       + " Hz at the least) to lie below half of it, so it is damaged or holds nothing zenvar-split can split");

    if (reader->sampleRate > maximumSampleRateHz)
        throw Failure ("cannot read " + name + ": its header announces a sample rate of " + juce::String ((juce::int64) reader->sampleRate)
                       + " Hz, beyond the " + juce::String (maximumSampleRateHz, 0) + " Hz of any audio file, so it is damaged");

    // JUCE's WAV and AIFF readers convert these depths only; others would come out as garbage.
    const auto bits = (int) getBitDepthInHeader (*reader);

    if (! isFlac (*format) && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw Failure ("cannot read " + name + ": it stores " + juce::String (bits) + "-bit samples; zenvar-split reads "
                       + getShortFormatName (*format) + " files of 8, 16, 24 and 32 bits");
}

void InputFile::measureWavOrAiff()
{
    const auto chunk = SampleDataChunk::find (*checkedStream);

    if (! chunk.has_value())
        throw Failure ("cannot read " + file.getFullPathName() + ": its header is damaged or cut short before the audio data");

    // Always positive, since checkHeader refused zero channels and depths below 8; stereo 24-bit
    // gives 6 bytes.
    const auto bytesPerFrame = (juce::int64) reader->numChannels * reader->bitsPerSample / 8;
    // The bytes after the chunk's start, clamped to 0..declaredBytes: a truncated file counts only
    // what is there, and a longer one only what the chunk declares.
    const auto bytesInFile = juce::jlimit ((juce::int64) 0, chunk->declaredBytes, file.getSize() - chunk->offsetInBytes);

    // When the chunk gives no frame count, its byte size divided by the frame size stands in.
    declaredLengthInSamples = chunk->declaredFrames.value_or (chunk->declaredBytes / bytesPerFrame);
    // The smallest of three lengths wins: a chunk declaring 100000 stereo 24-bit frames with
    // 300000 bytes left in the file yields 50000 samples.
    lengthInSamples = std::min ({ bytesInFile / bytesPerFrame, *declaredLengthInSamples, reader->lengthInSamples });

    // The reader clears, rather than reads, whatever lies beyond its length; the stream refuses
    // any read outside the frames that are there.
    reader->lengthInSamples = lengthInSamples;
    checkedStream->restrictTo ({ chunk->offsetInBytes, chunk->offsetInBytes + lengthInSamples * bytesPerFrame });
}

void InputFile::measureFlac()
{
    // The reader counted what the decoder delivers (see openReader); the decoder reads ahead, so its
    // stream stays unrestricted.
    declaredLengthInSamples = UnknownLengthFlacStream::readDeclaredTotal (file);
    // Without a checked stream, read relies on the reader's own result alone.
    checkedStream = nullptr;
    lengthInSamples = reader->lengthInSamples;
}

//==============================================================================
void InputFile::read (juce::AudioBuffer<float>& destination, juce::int64 startSample, int numSamples)
{
    jassert (destination.getNumChannels() == getNumChannels() && destination.getNumSamples() >= numSamples);
    jassert (startSample >= 0 && startSample + numSamples <= lengthInSamples);

    // Fails when the reader returns false or the checked stream reports a failed read; the two
    // true flags let the reader fill the left and right channels from its own.
    if (! reader->read (&destination, 0, numSamples, startSample, true, true)
        || (checkedStream != nullptr && checkedStream->hasFailedRead()))
        throw Failure ("reading " + file.getFullPathName() + " failed at sample " + juce::String (startSample)
                       + ": the file ended early or changed while it was being split");
}

int InputFile::readNextBlock (juce::AudioBuffer<float>& destination, int blockSize)
{
    jassert (blockSize > 0 && destination.getNumSamples() >= blockSize);
    // Clamped to what remains: 1000 samples in blocks of 512 give 512, then 488, then 0.
    const auto numSamples = (int) std::min ((juce::int64) blockSize, lengthInSamples - nextBlockStart);

    if (numSamples <= 0)
        return 0;

    read (destination, nextBlockStart, numSamples);
    nextBlockStart += numSamples;
    return numSamples;
}

void InputFile::readInBlocks (int blockSize, const BlockUser& useBlock)
{
    jassert (blockSize > 0);
    juce::AudioBuffer<float> block (getNumChannels(), blockSize);

    // Stops when readNextBlock returns 0. The callback gets the position after the block, because
    // nextBlockStart has already advanced: 512 after the first block of 512.
    while (const auto numSamples = readNextBlock (block, blockSize))
        useBlock (block, numSamples, nextBlockStart);
}

juce::String InputFile::describeDamage() const
{
    return "its header announces " + describeDuration (declaredLengthInSamples.value_or (0)) + ", but the file holds "
           + describeDuration (lengthInSamples);
}

juce::String InputFile::describeDuration (juce::int64 numSamples) const
{
    // 88200 samples at 44100 Hz read "2.00 s (88200 samples)".
    return juce::String ((double) numSamples / getSampleRate(), 2) + " s (" + juce::String (numSamples) + " samples)";
}

juce::String InputFile::describe() const
{
    const auto channels = getNumChannels() == 1 ? juce::String ("mono") : juce::String ("stereo");
    const auto bits = juce::String (getBitsPerSample()) + "-bit" + (reader->usesFloatingPointData ? " float" : "");
    // For example "stereo, 44100 Hz, 24-bit WAV", with " float" after the depth for floating-point
    // data.
    return channels + ", " + juce::String (getSampleRate(), 0) + " Hz, " + bits + " " + getShortFormatName (*format);
}

} // namespace zenvar::split
