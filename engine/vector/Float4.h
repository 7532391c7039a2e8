#pragma once

#include "engine/vector/LaneOperators.h"

#include <cstdint>

namespace zenvar
{

/** Four single-precision lanes processed together: lane 0 carries channel 0, lane 1 channel 1,
    lanes 2 and 3 ride along with zeros.

    Written with the compiler's vector extensions, so the same source becomes SSE on x86 and NEON
    on ARM; its arithmetic is that of every lane type (LaneOperators.h), exact to the bit on every
    processor.
*/
struct Float4
{
    using Lanes = float __attribute__ ((vector_size (16)));
    using Mask = std::int32_t __attribute__ ((vector_size (16)));

    Lanes lanes;

    //==============================================================================
    static Float4 broadcast (float value) noexcept { return { Lanes { value, value, value, value } }; }
    static Float4 fromLanes (float lane0, float lane1, float lane2, float lane3) noexcept { return { Lanes { lane0, lane1, lane2, lane3 } }; }

    float getLane (int index) const noexcept { return lanes[index]; }
    void setLane (int index, float value) noexcept { lanes[index] = value; }

    /** A Float4 holding lane `index` of this one in all four lanes. */
    Float4 broadcastLane (int index) const noexcept { return broadcast (lanes[index]); }

    //==============================================================================
    /** The raw bits of each lane, for sign tricks and lane selection. */
    Mask toBits() const noexcept { return (Mask) lanes; }
    static Float4 fromBits (Mask bits) noexcept { return { (Lanes) bits }; }

    /** Lane-wise choice: `whereTrue` where the mask lane is all ones, `whereFalse` where it is 0. */
    static Float4 select (Mask mask, Float4 whereTrue, Float4 whereFalse) noexcept
    {
        return fromBits ((mask & whereTrue.toBits()) | (~mask & whereFalse.toBits()));
    }
};

template <>
struct IsLaneType<Float4> : std::true_type
{
};

/** The tangent of each lane (DesignArithmetic::tangent), faithful to single precision for |w|
    below π/2 away from the poles. */
Float4 tangent (Float4 w) noexcept;

} // namespace zenvar
