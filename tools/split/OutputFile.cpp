#include "tools/split/OutputFile.h"

#include "tools/split/Failure.h"
#include "tools/split/Interruption.h"

#include <algorithm>
#include <filesystem>

#if JUCE_WINDOWS
 #include <process.h>
#else
 #include <cerrno>
 #include <csignal>
 #include <unistd.h>
#endif

namespace zenvar::split
{

namespace
{
const juce::String temporaryMarker = ".zenvar-split-";
const juce::String temporaryExtension = ".part";

int getCurrentProcessId() noexcept
{
   #if JUCE_WINDOWS
    return _getpid();
   #else
    return (int) getpid();
   #endif
}

/** False when the process that wrote a temporary file cannot be writing it any more. */
bool mayStillBeWriting (int processId) noexcept
{
   #if JUCE_WINDOWS
    // Windows refuses to delete a file its writer holds open, so every leftover may be tried.
    juce::ignoreUnused (processId);
    return false;
   #else
    // This process writes a target only after clearing its leftovers, so a file bearing its own id
    // comes from an earlier process that had the same id (before a restart, say).
    if (processId == getCurrentProcessId())
        return false;

    return kill ((pid_t) processId, 0) == 0 || errno == EPERM;
   #endif
}

bool isHexadecimal (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789abcdefABCDEF");
}

/** The writer's process id if `name` is one of our temporary names for `target`, otherwise -1. */
int findWriterOfTemporary (const juce::String& name, const juce::File& target)
{
    const auto prefix = "." + target.getFileName() + temporaryMarker;

    if (! name.startsWith (prefix) || ! name.endsWith (temporaryExtension))
        return -1;

    const auto id = name.substring (prefix.length(), name.length() - temporaryExtension.length());

    if (id.isEmpty() || id.length() > 9 || ! id.containsOnly ("0123456789"))
        return -1;

    return id.getIntValue();
}

/** Earlier versions wrote through juce::TemporaryFile: ".NAME_temp" + hex digits + ".EXT". */
bool isEarlierVersionsTemporary (const juce::String& name, const juce::File& target)
{
    const auto prefix = "." + target.getFileNameWithoutExtension() + "_temp";
    const auto extension = target.getFileExtension();

    return name.startsWith (prefix) && name.endsWith (extension)
           && isHexadecimal (name.substring (prefix.length(), name.length() - extension.length()));
}

/** A FileOutputStream that notes the end of everything it was asked to write. JUCE's stream writes
    its buffer when it moves (a writer going back to complete a header) or closes, and drops the
    outcome there, so a file cut short by a full disk could otherwise pass for complete. */
class MeasuredFileStream : public juce::OutputStream
{
public:
    MeasuredFileStream (std::unique_ptr<juce::FileOutputStream> streamToUse, juce::int64& endOfWritesToUpdate)
        : stream (std::move (streamToUse)), endOfWrites (endOfWritesToUpdate)
    {
    }

    bool write (const void* data, size_t numBytes) override
    {
        const auto start = stream->getPosition();
        endOfWrites = std::max (endOfWrites, start + (juce::int64) numBytes);
        return stream->write (data, numBytes);
    }

    bool writeRepeatedByte (juce::uint8 byte, size_t numTimesToRepeat) override
    {
        endOfWrites = std::max (endOfWrites, stream->getPosition() + (juce::int64) numTimesToRepeat);
        return stream->writeRepeatedByte (byte, numTimesToRepeat);
    }

    void flush() override { stream->flush(); }
    juce::int64 getPosition() override { return stream->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return stream->setPosition (newPosition); }

private:
    std::unique_ptr<juce::FileOutputStream> stream;
    juce::int64& endOfWrites;
};
} // namespace

//==============================================================================
OutputFile::OutputFile (const juce::File& targetFile)
    : target (targetFile)
    , temporary (getTemporaryFileFor (targetFile, getCurrentProcessId()))
{
}

OutputFile::~OutputFile()
{
    if (! committed)
        temporary.deleteFile();

    Interruption::forgetFile (interruptionSlot);
}

std::unique_ptr<juce::OutputStream> OutputFile::createStream()
{
    // Registered before it exists, so there is no moment in which the file is there but unknown
    // to the signal handler.
    if (interruptionSlot < 0)
        interruptionSlot = Interruption::rememberFile (temporary);

    // FileOutputStream appends to an existing file; a file of this name can only be a leftover.
    temporary.deleteFile();
    // Large pieces: a band file takes a few kilobytes per block, and each write is a system call.
    auto stream = std::make_unique<juce::FileOutputStream> (temporary, 1024 * 1024);

    if (stream->failedToOpen())
        throw Failure ("cannot write " + target.getFullPathName() + ": " + stream->getStatus().getErrorMessage());

    endOfWrites = 0;
    return std::make_unique<MeasuredFileStream> (std::move (stream), endOfWrites);
}

bool OutputFile::isWhollyWritten() const
{
    return temporary.getSize() >= endOfWrites;
}

void OutputFile::commit()
{
    jassert (! committed);

    if (! isWhollyWritten())
        throw Failure ("writing " + target.getFullPathName() + " did not complete (is the disk full?)");

    // A virus scanner or indexer may hold a fresh file for a moment on some systems.
    for (int attempt = 0; ! temporary.replaceFileIn (target); ++attempt)
    {
        if (attempt == 4)
            throw Failure ("cannot move the finished output into place as " + target.getFullPathName());

        juce::Thread::sleep (100);
    }

    committed = true;
    Interruption::forgetFile (interruptionSlot);
    interruptionSlot = -1;
}

//==============================================================================
int OutputFile::removeLeftoversFor (const juce::File& targetFile)
{
    int removed = 0;

    for (const auto& file : targetFile.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
    {
        const auto name = file.getFileName();
        const auto writer = findWriterOfTemporary (name, targetFile);
        const auto isLeftover = writer >= 0 ? ! mayStillBeWriting (writer) : isEarlierVersionsTemporary (name, targetFile);

        if (isLeftover && file.deleteFile())
            ++removed;
    }

    return removed;
}

juce::File OutputFile::getTemporaryFileFor (const juce::File& targetFile, int processId)
{
    return targetFile.getSiblingFile ("." + targetFile.getFileName() + temporaryMarker + juce::String (processId) + temporaryExtension);
}

bool OutputFile::refersToSameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    const auto pathA = std::filesystem::path (a.getFullPathName().toStdString());
    const auto pathB = std::filesystem::path (b.getFullPathName().toStdString());

    if (std::filesystem::exists (pathA, error) && std::filesystem::exists (pathB, error))
        return std::filesystem::equivalent (pathA, pathB, error);

    return pathA.lexically_normal() == pathB.lexically_normal();
}

} // namespace zenvar::split
