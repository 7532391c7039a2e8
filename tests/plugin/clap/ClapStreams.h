#pragma once

#include <clap/clap.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace zenvar::test
{

/** Where a host keeps a plug-in's saved state: the plug-in writes into it through `get()`. */
class ClapMemoryOutputStream
{
public:
    ClapMemoryOutputStream() = default;

    const clap_ostream* get() const noexcept { return &stream; }

    std::vector<std::uint8_t> bytes;

private:
    const clap_ostream stream {
        const_cast<ClapMemoryOutputStream*> (this),
        [] (const clap_ostream* s, const void* data, uint64_t size) -> int64_t
        {
            auto& destination = static_cast<ClapMemoryOutputStream*> (s->ctx)->bytes;
            const auto* first = static_cast<const std::uint8_t*> (data);
            destination.insert (destination.end(), first, first + size);
            return static_cast<int64_t> (size);
        }
    };

    ClapMemoryOutputStream (const ClapMemoryOutputStream&) = delete;
    ClapMemoryOutputStream& operator= (const ClapMemoryOutputStream&) = delete;
};

/** Hands saved bytes back to a plug-in the way hosts do: in pieces of at most `chunkSize` bytes
    per read, and, to imitate a failing disk, with a read error (-1) once `failAfter` bytes have
    been delivered. */
class ClapMemoryInputStream
{
public:
    explicit ClapMemoryInputStream (std::vector<std::uint8_t> bytesToRead,
                                    size_t chunkSize = std::numeric_limits<size_t>::max(),
                                    size_t failAfter = std::numeric_limits<size_t>::max())
        : bytes (std::move (bytesToRead)), maximumChunk (chunkSize), errorPosition (failAfter)
    {
    }

    const clap_istream* get() const noexcept { return &stream; }

private:
    int64_t read (void* destination, uint64_t size)
    {
        if (position >= errorPosition)
            return -1;

        const auto length = std::min ({ static_cast<size_t> (size), bytes.size() - position, maximumChunk, errorPosition - position });

        if (length == 0)
            return 0;

        std::memcpy (destination, bytes.data() + position, length);
        position += length;
        return static_cast<int64_t> (length);
    }

    std::vector<std::uint8_t> bytes;
    size_t maximumChunk;
    size_t errorPosition;
    size_t position = 0;

    const clap_istream stream {
        const_cast<ClapMemoryInputStream*> (this),
        [] (const clap_istream* s, void* destination, uint64_t size)
        { return static_cast<ClapMemoryInputStream*> (s->ctx)->read (destination, size); }
    };

    ClapMemoryInputStream (const ClapMemoryInputStream&) = delete;
    ClapMemoryInputStream& operator= (const ClapMemoryInputStream&) = delete;
};

} // namespace zenvar::test
