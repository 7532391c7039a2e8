#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace zenvar::split
{

/** Room left for new files, asked of the file system through std::filesystem::space, which every
    platform provides. [any thread] */
class DiskSpace
{
public:
    /** Bytes that this user may still write on the file system that holds `folder`, or, when the
        folder does not exist yet, on the one that holds its nearest existing parent; nothing when
        the system cannot tell. */
    static std::optional<std::uintmax_t> getAvailableBytes (const juce::File& folder);
};

} // namespace zenvar::split
