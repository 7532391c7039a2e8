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

/** The instructions the crossover designs run on beside a tree of the given lanes. With eight
    lanes, the tangent's octant arithmetic is integer work on eight lanes: processors with AVX2
    do it in one instruction each (eightWithIntegers), AVX alone splits it into halves and partly
    into scalar code (eight). Processors with AVX-512 design sixteen at a time (sixteen). Every
    kind gives the same bits. */
enum class DesignLanes
{
    four,
    eight,
    eightWithIntegers,
    sixteen
};

/** The fastest design instructions usable beside a tree of `treeLaneWidth` (as getUsableLaneWidth()
    gives it) on this processor. Asks the processor: call it when setting up. [any thread] */
DesignLanes getDesignLanes (LaneWidth treeLaneWidth) noexcept;

} // namespace zenvar
