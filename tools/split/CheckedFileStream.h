#pragma once

#include <juce_core/juce_core.h>

namespace zenvar::split
{

/** The input file as JUCE's WAV and AIFF readers see it. Once told where the audio data lies, it
    serves only reads that fall inside that span and can be served in full, and remembers any
    read it refused or could not complete. Those readers fill whatever they could not read with
    silence and report success; this stream lets InputFile notice and fail instead, whether the
    reader's idea of the data went astray or the file shrank while it was being read. It reads the
    file in large pieces: the readers ask for a block's bytes at a time, a few kilobytes.
    [main thread] */
class CheckedFileStream : public juce::InputStream
{
public:
    explicit CheckedFileStream (const juce::File& file);

    bool failedToOpen() const noexcept { return file->failedToOpen(); }
    juce::String getErrorMessage() const { return file->getStatus().getErrorMessage(); }

    /** From now on, serves only reads within `bytes` (positions from the start of the file). */
    void restrictTo (juce::Range<juce::int64> bytes) noexcept;

    /** True once a read was refused or came up short after restrictTo(). */
    bool hasFailedRead() const noexcept { return failedRead; }

    //==============================================================================
    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source.setPosition (newPosition); }

private:
    juce::FileInputStream* file; // owned by source
    juce::BufferedInputStream source;
    juce::Range<juce::int64> allowedBytes;
    bool isRestricted = false, failedRead = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckedFileStream)
};

} // namespace zenvar::split
