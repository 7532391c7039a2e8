#include "tools/split/OutputFile.h"

#include "tools/split/Failure.h"

#include <filesystem>

namespace zenvar::split
{

OutputFile::OutputFile (const juce::File& target)
    : temporary (target, juce::TemporaryFile::useHiddenFile)
{
}

OutputFile::~OutputFile() = default;

std::unique_ptr<juce::FileOutputStream> OutputFile::createStream()
{
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (stream->failedToOpen())
        throw Failure ("cannot write " + getTarget().getFullPathName() + ": " + stream->getStatus().getErrorMessage());

    return stream;
}

void OutputFile::commit()
{
    jassert (! committed);

    if (! temporary.overwriteTargetFileWithTemporary())
        throw Failure ("cannot move the finished output into place as " + getTarget().getFullPathName());

    committed = true;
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
