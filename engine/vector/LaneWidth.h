#pragma once

namespace zenvar
{

/** How many lanes one vector instruction of the band tree and the design batches carries. */
enum class LaneWidth
{
    four = 4,
    eight = 8
};

/** Eight on x86-64 processors with AVX, checked at run time (see Float8.h); four everywhere
    else. Asks the processor each time (slow in a virtual machine): call it when setting up, not
    per block. No system call, no allocation. [any thread] */
LaneWidth getWidestLaneWidth() noexcept;

/** `requested`, or four where this processor has no wider lanes. [any thread] */
LaneWidth getUsableLaneWidth (LaneWidth requested) noexcept;

} // namespace zenvar
