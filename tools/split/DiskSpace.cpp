#include "tools/split/DiskSpace.h"

#include <filesystem>

namespace zenvar::split
{

std::optional<std::uintmax_t> DiskSpace::getAvailableBytes (const juce::File& folder)
{
    auto existing = folder;

    while (! existing.isDirectory() && existing.getParentDirectory() != existing)
        existing = existing.getParentDirectory();

    std::error_code error;
    // u8path: JUCE's paths are UTF-8, which a plain path constructor misreads on Windows.
    const auto space = std::filesystem::space (std::filesystem::u8path (existing.getFullPathName().toStdString()), error);

    if (error || space.available == static_cast<std::uintmax_t> (-1))
        return {};

    return space.available;
}

} // namespace zenvar::split
