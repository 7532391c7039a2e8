#pragma once

// The stream a VST3 host hands a component's setState and getState: bytes in memory, read the way
// hosts read them.

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ibstream.h>

#include <algorithm>
#include <atomic>

namespace zenvar::test
{

/** A host's state stream over a block of bytes. Most hosts hand over a stream that knows its size
    (ISizeableStream) and gives every byte in one read; some offer no size, and some hand the bytes
    over in small pieces. Writing appends, for getState. Reference-counted like every VST3 object:
    create it with `new` and let its last `release` delete it. */
class StateStream final : public Steinberg::IBStream,
                          public Steinberg::ISizeableStream
{
public:
    enum class Reading
    {
        sized,   ///< offers ISizeableStream and gives all the bytes asked for
        unsized, ///< offers no size: the component reads until the stream ends
        inPieces ///< offers its size but gives at most 7 bytes per read
    };

    explicit StateStream (juce::MemoryBlock initialBytes = {}, Reading readingToUse = Reading::sized)
        : bytes (std::move (initialBytes))
        , reading (readingToUse)
    {
    }

    /** Everything written so far (and the bytes it was created with). */
    const juce::MemoryBlock& getBytes() const noexcept { return bytes; }

    //==============================================================================
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        QUERY_INTERFACE (iid, object, Steinberg::FUnknown::iid, Steinberg::IBStream)
        QUERY_INTERFACE (iid, object, Steinberg::IBStream::iid, Steinberg::IBStream)

        if (reading != Reading::unsized)
            QUERY_INTERFACE (iid, object, Steinberg::ISizeableStream::iid, Steinberg::ISizeableStream)

        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++referenceCount; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto remaining = --referenceCount;

        if (remaining == 0)
            delete this;

        return (Steinberg::uint32) remaining;
    }

    //==============================================================================
    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        const auto available = (Steinberg::int64) bytes.getSize() - position;
        auto count = std::clamp ((Steinberg::int64) numBytes, (Steinberg::int64) 0, std::max ((Steinberg::int64) 0, available));

        if (reading == Reading::inPieces)
            count = std::min (count, (Steinberg::int64) 7);

        if (count > 0)
            std::memcpy (buffer, bytes.begin() + position, (size_t) count);

        position += count;

        if (numBytesRead != nullptr)
            *numBytesRead = (Steinberg::int32) count;

        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return Steinberg::kInvalidArgument;

        bytes.setSize ((size_t) std::max ((Steinberg::int64) bytes.getSize(), position + numBytes), true);
        std::memcpy (bytes.begin() + position, buffer, (size_t) numBytes);
        position += numBytes;

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 offset, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        const auto origin = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position
                                                                        : (Steinberg::int64) bytes.getSize();

        if (origin + offset < 0)
            return Steinberg::kInvalidArgument;

        position = origin + offset;

        if (result != nullptr)
            *result = position;

        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* result) override
    {
        if (result == nullptr)
            return Steinberg::kInvalidArgument;

        *result = position;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override
    {
        size = (Steinberg::int64) bytes.getSize();
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override
    {
        if (size < 0)
            return Steinberg::kInvalidArgument;

        bytes.setSize ((size_t) size, true);
        return Steinberg::kResultOk;
    }

private:
    ~StateStream() = default;

    juce::MemoryBlock bytes;
    Reading reading;
    Steinberg::int64 position = 0;
    std::atomic<int> referenceCount { 1 };
};

} // namespace zenvar::test
