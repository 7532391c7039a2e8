#pragma once

#include "engine/parameters/CrossoverParameters.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zenvar
{

/** The block of bytes the processor hands its host to save, and takes back to restore, as values.

    The block is 36 bytes of 4-byte little-endian fields, packed in this order, with no header,
    version or length: the link group (signed 32-bit integer), the three crossovers in Hz, the four
    band switches (0..1) and the editor's zoom factor (IEEE single precision each). Values go in
    and come out as they are; what a damaged one means (a crossover below 20 Hz, a NaN zoom) is for
    the reader to decide, as the processor does when it loads a state.

    The only description of the layout: the processor and every tool that reads or writes a state
    use this type. Small value type, any thread.
*/
struct SavedState
{
    static constexpr size_t sizeInBytes = 36;
    using Bytes = std::array<uint8_t, sizeInBytes>;

    int32_t linkGroup = 0;
    std::array<float, numCrossovers> crossoversHz {};
    std::array<float, numBands> bandSwitches {};
    float zoomFactor = 0.0f;

    //==============================================================================
    /** The 36 bytes of this state. Floats keep their exact bit patterns, NaN payloads included. */
    Bytes toBytes() const noexcept;

    /** Reads a state from the start of `data`. A field that `numBytes` does not cover entirely
        reads as 0 (all bits clear), so a short block yields zeros from where it stops; bytes after
        the 36th are ignored. Null data reads as an empty block. */
    static SavedState fromBytes (const void* data, size_t numBytes) noexcept;
};

} // namespace zenvar
